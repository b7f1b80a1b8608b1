#include "shared-signin/store.h"

#include <gio/gio.h>
// For the session's D-Bus path, to close the session when the operation ends.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <memory>
#include <vector>

#include "glib/owned.h"
#include "unicode/unicode.h"

namespace velmo::signin {
namespace {

using vx::glib::ErrorPtr;
using vx::glib::HashTablePtr;
using vx::glib::Obj;

constexpr const char kSessionAlgorithm[] = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
constexpr const char kTarget[] = "default";
// Written on creation only; no app of the platform finds the item by them.
constexpr const char kApplication[] = "velmo-signin";
constexpr const char kClientNameVersion[] = "velmo-signin 0.1.0";

using SecretValuePtr = vx::glib::CPtr<SecretValue, secret_value_unref>;
using ObjectList = vx::glib::ObjectListPtr;

vx::Err<StoreError> fail(StoreFailure kind, std::string message) {
  return vx::Err(StoreError{kind, std::move(message)});
}

StoreFailure kind_of(const GError* e) {
  if (e && e->domain == SECRET_ERROR && e->code == SECRET_ERROR_IS_LOCKED) {
    return StoreFailure::Refused;
  }
  return StoreFailure::Other;
}

vx::Err<StoreError> fail(const GError* e) {
  return fail(kind_of(e), vx::glib::message_of(e));
}

HashTablePtr attributes(std::initializer_list<std::pair<const char*, const std::string*>> kv) {
  HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  for (auto& [k, v] : kv) g_hash_table_insert(table.get(), g_strdup(k), g_strdup(v->c_str()));
  return table;
}

// Makes GLib's signal subscriptions of one operation (proxy property updates, prompt results)
// land on a context of its own, so that they never run on the thread that owns the global
// default context (the GTK main thread) while this thread uses the objects.
class PrivateContext {
 public:
  PrivateContext() : ctx_(g_main_context_new()) { g_main_context_push_thread_default(ctx_.get()); }
  ~PrivateContext() {
    while (g_main_context_iteration(ctx_.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(ctx_.get());
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;

 private:
  vx::glib::CPtr<GMainContext, g_main_context_unref> ctx_;
};

// One Secret Service proxy with an encrypted session of its own, for one operation. The proxy
// rides on the process's shared session-bus connection, which is told not to end the process
// when the bus goes away: a lost keyring is a store failure, not a crash of the shell.
class Session {
 public:
  static vx::Result<std::unique_ptr<Session>, StoreError> open() {
    GError* raw = nullptr;
    auto bus = Obj<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) return fail(StoreFailure::NoService, vx::glib::message_of(ErrorPtr(raw).get()));
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

    auto session = std::unique_ptr<Session>(new Session);
    session->service_ = Obj<SecretService>::adopt(secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (!session->service_) {
      return fail(StoreFailure::NoService, vx::glib::message_of(ErrorPtr(raw).get()));
    }
    const char* algorithm = secret_service_get_session_algorithms(session->service());
    if (!algorithm) return fail(StoreFailure::NoService, "no session with the Secret Service");
    // libsecret falls back to a plain session when the service refuses the encrypted one.
    if (std::string_view(algorithm) != kSessionAlgorithm) {
      return fail(StoreFailure::PlainSession, "the Secret Service offers no encrypted session");
    }
    return session;
  }

  // The bus connection outlives the operation, so the service would keep the session until the
  // process ends; it is closed here instead.
  ~Session() {
    if (!service_) return;
    if (const char* path = secret_service_get_session_dbus_path(service_.get())) {
      vx::glib::VariantPtr reply(g_dbus_connection_call_sync(
          g_dbus_proxy_get_connection(G_DBUS_PROXY(service_.get())), "org.freedesktop.secrets",
          path, "org.freedesktop.Secret.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
          2000, nullptr, nullptr));
    }
  }

  SecretService* service() const { return service_.get(); }

 private:
  Session() = default;
  Obj<SecretService> service_;
};

// The outcome of the lookup: the one matching item (unlocked), or none and the collection
// with the alias "default" to create it in.
struct Found {
  Obj<SecretItem> item;
  Obj<SecretCollection> default_collection;
};

vx::Result<Obj<SecretItem>, StoreError> the_one(ObjectList list) {
  guint n = g_list_length(list.get());
  if (n > 1) return fail(StoreFailure::Ambiguous, "more than one item matches the shared record");
  if (n == 0) return Obj<SecretItem>();
  return Obj<SecretItem>::ref(SECRET_ITEM(list->data));
}

vx::Result<void, StoreError> unlock(SecretService* service, SecretItem* item) {
  if (!secret_item_get_locked(item)) return vx::Ok{};
  GList one{item, nullptr, nullptr};
  GList* unlocked_raw = nullptr;
  GError* raw = nullptr;
  gint n = secret_service_unlock_sync(service, &one, nullptr, &unlocked_raw, &raw);
  ObjectList unlocked(unlocked_raw);
  ErrorPtr e(raw);
  if (e) return fail(StoreFailure::Refused, vx::glib::message_of(e.get()));
  if (n < 1) return fail(StoreFailure::Refused, "the unlock prompt was dismissed");
  return vx::Ok{};
}

vx::Result<Found, StoreError> lookup(const Session& session, const StoreEntry& entry) {
  SecretService* service = session.service();
  const std::string target = kTarget;
  HashTablePtr all = attributes({{"target", &target},
                                 {"service", &entry.ids.service_name},
                                 {"username", &entry.ids.user_name}});
  GError* raw = nullptr;
  ObjectList items(
      secret_service_search_sync(service, nullptr, all.get(), SECRET_SEARCH_ALL, nullptr, &raw));
  if (raw) return fail(ErrorPtr(raw).get());
  auto one = the_one(std::move(items));
  if (!one) return vx::Err(std::move(one).error());

  Found found;
  if (!*one) {
    // Items of other clients may carry only service and username; they are looked for in the
    // default collection alone.
    found.default_collection = Obj<SecretCollection>::adopt(secret_collection_for_alias_sync(
        service, "default", SECRET_COLLECTION_NONE, nullptr, &raw));
    if (raw) return fail(ErrorPtr(raw).get());
    if (!found.default_collection) {
      return fail(StoreFailure::NoDefaultAlias, "no collection with the alias \"default\"");
    }
    HashTablePtr two =
        attributes({{"service", &entry.ids.service_name}, {"username", &entry.ids.user_name}});
    ObjectList in_default(secret_collection_search_sync(
        found.default_collection.get(), nullptr, two.get(), SECRET_SEARCH_ALL, nullptr, &raw));
    if (raw) return fail(ErrorPtr(raw).get());
    one = the_one(std::move(in_default));
    if (!one) return vx::Err(std::move(one).error());
  }
  found.item = std::move(*one);
  if (found.item) {
    if (auto u = unlock(service, found.item.get()); !u) return vx::Err(std::move(u).error());
  }
  return found;
}

SecretValuePtr text_value(std::string_view text) {
  return SecretValuePtr(
      secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
}

// Prepares the entry, opens a session and looks the item up, then runs `work` on what was found.
template <class T, class Work>
vx::Result<T, StoreError> after_lookup(const StoreIds& ids, Work work) {
  auto entry = open_store_entry(ids);
  if (!entry) return vx::Err(std::move(entry).error());
  PrivateContext context;
  auto session = Session::open();
  if (!session) return vx::Err(std::move(session).error());
  auto found = lookup(**session, *entry);
  if (!found) return vx::Err(std::move(found).error());
  return work(*found);
}

}  // namespace

StoreIds store_ids() {
  return StoreIds{"ir.velmo.desktop.signin", "shared"};
}

vx::Result<StoreEntry, StoreError> open_store_entry(const StoreIds& ids) {
  if (ids.service_name.empty() || ids.user_name.empty()) {
    return fail(StoreFailure::Other, "empty service or user name");
  }
  return StoreEntry{ids};
}

vx::Result<std::optional<std::string>, StoreError> load_record_text(const StoreIds& ids) {
  return after_lookup<std::optional<std::string>>(
      ids, [](Found& found) -> vx::Result<std::optional<std::string>, StoreError> {
        if (!found.item) return std::optional<std::string>();

        GError* raw = nullptr;
        if (!secret_item_load_secret_sync(found.item.get(), nullptr, &raw)) {
          return fail(ErrorPtr(raw).get());
        }
        SecretValuePtr value(secret_item_get_secret(found.item.get()));
        if (!value) return fail(StoreFailure::Other, "the item holds no secret");
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        std::string text(bytes ? bytes : "", bytes ? length : 0);
        if (!unicode::is_valid_utf8(text)) {
          return fail(StoreFailure::NotUtf8, "the stored secret is not valid UTF-8");
        }
        return std::optional<std::string>(std::move(text));
      });
}

vx::Result<std::optional<SharedRecord>, StoreError> load_shared_record(const StoreIds& ids) {
  auto text = load_record_text(ids);
  if (!text) return vx::Err(std::move(text).error());
  if (!*text) return std::optional<SharedRecord>();
  return SharedRecord::parse(**text);
}

vx::Result<void, StoreError> store_record_json(const StoreIds& ids, std::string_view text) {
  return after_lookup<void>(ids, [&](Found& found) -> vx::Result<void, StoreError> {
    SecretValuePtr value = text_value(text);
    GError* raw = nullptr;
    if (found.item) {
      if (!secret_item_set_secret_sync(found.item.get(), value.get(), nullptr, &raw)) {
        return fail(ErrorPtr(raw).get());
      }
      return vx::Ok{};
    }

    const std::string target = kTarget;
    const std::string application = kApplication;
    HashTablePtr attrs = attributes({{"service", &ids.service_name},
                                     {"username", &ids.user_name},
                                     {"target", &target},
                                     {"application", &application}});
    const std::string label =
        ids.user_name + "@" + ids.service_name + ":" + kTarget + " (" + kClientNameVersion + ")";
    auto created = Obj<SecretItem>::adopt(
        secret_item_create_sync(found.default_collection.get(), nullptr, attrs.get(), label.c_str(),
                                value.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    if (raw) return fail(ErrorPtr(raw).get());
    if (!created) return fail(StoreFailure::Refused, "the prompt to create the item was dismissed");
    return vx::Ok{};
  });
}

vx::Result<void, StoreError> delete_record(const StoreIds& ids) {
  return after_lookup<void>(ids, [](Found& found) -> vx::Result<void, StoreError> {
    if (!found.item) return vx::Ok{};
    GError* raw = nullptr;
    if (!secret_item_delete_sync(found.item.get(), nullptr, &raw)) {
      if (raw) return fail(ErrorPtr(raw).get());
      return fail(StoreFailure::Refused, "the prompt to delete the item was dismissed");
    }
    return vx::Ok{};
  });
}

}  // namespace velmo::signin
