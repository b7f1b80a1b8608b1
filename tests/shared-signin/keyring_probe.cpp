/*
 * Reads, creates and locks keyring items through libsecret calls and a gdbus command, and records
 * failures as gtest failures in the running test. Reading and planting both set up a private main
 * context first and then open a service proxy on it. That order matters: locals are destroyed in
 * reverse, so the proxies are released before the context is drained and popped. Locking goes
 * through the shell helper instead and needs neither.
 */
#include "keyring_probe.h"

#include <gtest/gtest.h>

#include "glib/owned.h"

namespace velmo::signin::testing {
namespace {

using vx::glib::ErrorPtr;
using vx::glib::Obj;
using SecretValuePtr = vx::glib::CPtr<SecretValue, secret_value_unref>;

// Each probe call works on a main context of its own and a service proxy of its own, so that no
// signal of the keyring waits on the default context for a later test's main loop.
class OwnContext {
 public:
  // Proxies deliver their signals to the context that is the thread default when they are created,
  // so this object must exist before service() is called.
  OwnContext() : ctx_(g_main_context_new()) { g_main_context_push_thread_default(ctx_.get()); }
  ~OwnContext() {
    // FALSE means no waiting: events already pending are dispatched, and the loop ends once none
    // is left.
    while (g_main_context_iteration(ctx_.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(ctx_.get());
  }

 private:
  vx::glib::CPtr<GMainContext, g_main_context_unref> ctx_;
};

// Returns null after a recorded failure, so callers must check. EXPECT is used because ASSERT
// cannot leave a function that returns a value.
Obj<SecretService> service() {
  GError* raw = nullptr;
  auto s = Obj<SecretService>::adopt(secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  ErrorPtr e(raw);
  EXPECT_TRUE(s) << vx::glib::message_of(e.get());
  return s;
}

vx::glib::HashTablePtr table(const std::map<std::string, std::string>& kv) {
  // The table owns the duplicated keys and values and frees them with g_free, so it can outlive
  // kv.
  vx::glib::HashTablePtr t(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  for (auto& [k, v] : kv) g_hash_table_insert(t.get(), g_strdup(k.c_str()), g_strdup(v.c_str()));
  return t;
}

}  // namespace

std::vector<ProbedItem> probe_items() {
  std::vector<ProbedItem> out;
  OwnContext context;
  auto s = service();
  if (!s) return out;
  GError* raw = nullptr;
  auto query = table({{"service", "ir.velmo.desktop.signin"}});
  // Without SECRET_SEARCH_ALL the search would stop at the first match. No unlock flag is passed,
  // so locked items stay locked.
  vx::glib::ObjectListPtr items(secret_service_search_sync(
      s.get(), nullptr, query.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &raw));
  ErrorPtr e(raw);
  EXPECT_FALSE(e) << vx::glib::message_of(e.get());
  for (GList* l = items.get(); l; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    ProbedItem p;
    const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    // Cuts the last path segment: ".../collection/login/3" becomes ".../collection/login".
    p.collection = std::string(path).substr(0, std::string(path).rfind('/'));
    vx::glib::CharPtr label(secret_item_get_label(item));
    p.label = label ? label.get() : "";
    vx::glib::HashTablePtr attrs(secret_item_get_attributes(item));
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, attrs.get());
    while (g_hash_table_iter_next(&it, &k, &v)) {
      p.attributes[static_cast<char*>(k)] = static_cast<char*>(v);
    }
    // An item with no loaded secret gives null here and is still listed, with secret and
    // content_type empty.
    if (SecretValuePtr value{secret_item_get_secret(item)}) {
      gsize n = 0;
      const gchar* bytes = secret_value_get(value.get(), &n);
      // Copied by length, so NUL bytes in a secret survive, and before value releases the buffer.
      p.secret.assign(bytes, n);
      p.content_type = secret_value_get_content_type(value.get());
    }
    out.push_back(std::move(p));
  }
  return out;
}

void plant(const std::string& alias, const std::map<std::string, std::string>& attributes,
           const std::string& secret) {
  OwnContext context;
  auto s = service();
  ASSERT_TRUE(s);
  GError* raw = nullptr;
  auto collection = Obj<SecretCollection>::adopt(secret_collection_for_alias_sync(
      s.get(), alias.c_str(), SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr e(raw);
  ASSERT_TRUE(collection) << alias << ": " << vx::glib::message_of(e.get());
  auto attrs = table(attributes);
  SecretValuePtr value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  // raw can be reused because GLib wants a null error on entry, and it is still null once the
  // collection was obtained.
  auto item = Obj<SecretItem>::adopt(
      secret_item_create_sync(collection.get(), nullptr, attrs.get(), "planted", value.get(),
                              SECRET_ITEM_CREATE_NONE, nullptr, &raw));
  e.reset(raw);
  ASSERT_TRUE(item) << vx::glib::message_of(e.get());
}

void lock_login_collection() {
  // The inner double quotes keep the object path array, with its single quotes, as one shell
  // argument.
  ASSERT_EQ(run_shell("gdbus call --session --dest org.freedesktop.secrets --object-path "
                      "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                      "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
}

int run_shell(const std::string& line) {
  int status = std::system(line.c_str());
  // A shell ended by a signal, or one that could not be started, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmo::signin::testing
