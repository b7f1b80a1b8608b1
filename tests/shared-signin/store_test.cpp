// The shared record's item in a real gnome-keyring, next to other clients of the Secret Service.
// Each suite runs in its own tests/testenv (see CMakeLists.txt): Store (unlocked keyring),
// StoreLockedKeyring (--locked-keyring), StoreWithoutService (--no-secret-service).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "glib/owned.h"
#include "keyring_probe.h"
#include "shared-signin/store.h"

namespace velmo::signin {
namespace {

using testing::probe_items;

// Runs load_shared_record, store_record_json and delete_record against a live keyring and checks
// the effect from outside with probe_items, plant and secret-tool. Loading has two layers of
// result: an error when the store cannot answer, and an empty value when it answers that there is
// no usable record. The keyring is shared by the tests of a suite and there is no fixture to clean
// it, so the Store tests remove what they put in before they end. The later suites change the
// keyring or the environment for good and depend on running apart.
const std::string kToken = "Refresh.Token-0123456789~";
const std::string kLogin = "/org/freedesktop/secrets/collection/login";
const std::string kSession = "/org/freedesktop/secrets/collection/session";

// Each call stamps the current time, so two texts for the same user can differ. Tests therefore
// compare user ids or a prefix and not the whole text. The user must be valid, as the result is
// dereferenced unchecked.
std::string record_text(const std::string& user) {
  return SharedRecord::create(user, kToken)->to_json();
}

TEST(Store, CreatesTheItemEveryAppFinds) {
  const StoreIds ids = store_ids();
  EXPECT_EQ(ids.service_name, "ir.velmo.desktop.signin");
  EXPECT_EQ(ids.user_name, "shared");

  auto none = load_shared_record(ids);
  // The outer check says the store answered, the inner one that it had no record.
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_FALSE(*none);

  ASSERT_TRUE(store_record_json(ids, record_text("u1")));
  auto items = probe_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].collection, kLogin);  // the collection with alias "default"
  // rfind with position 0 can match only at the start, so this tests for a prefix. The prefix
  // stops before the number because updated_at changes from run to run.
  EXPECT_EQ(items[0].secret.rfind(
                R"({"v":1,"user_id":"u1","refresh_token":")" + kToken + R"(","updated_at":)", 0),
            0u)
      << items[0].secret;
  EXPECT_EQ(items[0].content_type, "text/plain");
  EXPECT_EQ(items[0].label.rfind("shared@ir.velmo.desktop.signin:default (", 0), 0u)
      << items[0].label;
  EXPECT_EQ(items[0].label.back(), ')');
  // gnome-keyring adds an xdg:schema of its own when it re-reads its keyring file (seen under
  // load); the four attributes are all this client writes.
  auto attributes = items[0].attributes;
  attributes.erase("xdg:schema");
  EXPECT_EQ(attributes.size(), 4u);
  EXPECT_EQ(attributes["service"], "ir.velmo.desktop.signin");
  EXPECT_EQ(attributes["username"], "shared");
  EXPECT_EQ(attributes["target"], "default");
  EXPECT_FALSE(attributes["application"].empty());

  auto loaded = load_shared_record(ids);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->user_id(), "u1");
  // The stored secret is exactly the text that the loaded record writes, so loading and writing
  // back lose nothing.
  EXPECT_EQ((*loaded)->to_json(), probe_items()[0].secret);

  // A second store replaces the secret of the same item.
  ASSERT_TRUE(store_record_json(ids, record_text("u2")));
  items = probe_items();
  // Still one item: a store that added a second would make later loads ambiguous.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NE(items[0].secret.find("\"u2\""), std::string::npos);

  ASSERT_TRUE(delete_record(ids));
  EXPECT_TRUE(probe_items().empty());
  EXPECT_TRUE(delete_record(ids)) << "nothing stored is no failure";
}

TEST(Store, FindsAnotherClientsItemInTheDefaultCollection) {
  const std::string text = record_text("other");
  // printf %s adds no newline, and the single quotes keep the JSON's double quotes away from the
  // shell. The item gets no target attribute, so it matches on service and username alone.
  ASSERT_EQ(testing::run_shell("printf %s '" + text +
                               "' | secret-tool store --label=L service ir.velmo.desktop.signin "
                               "username shared"),
            0);
  auto loaded = load_shared_record(store_ids());
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->user_id(), "other");

  ASSERT_TRUE(store_record_json(store_ids(), record_text("mine")));
  auto items = probe_items();
  ASSERT_EQ(items.size(), 1u) << "replaced, not added";
  // The label and attributes given by the other client survive, which shows that only the secret
  // was replaced.
  EXPECT_EQ(items[0].label, "L");
  EXPECT_EQ(items[0].attributes.count("target"), 0u) << "the item keeps its attributes";
  EXPECT_NE(items[0].secret.find("\"mine\""), std::string::npos);

  ASSERT_TRUE(delete_record(store_ids()));
  EXPECT_TRUE(probe_items().empty());
}

// A secret that is text but no valid record, the empty one included, loads as no record; one that
// is not UTF-8 is an error. In both situations storing and deleting must still work, or a damaged
// item could never be got rid of.
TEST(Store, UnusableSecretsReadAsNoRecordOrFailButCanBeReplacedAndDeleted) {
  struct Case {
    std::string secret;
    bool load_fails;  // else: no record
  };
  const Case cases[] = {
      {"not json", false},
      {R"({"v":2,"user_id":"u","refresh_token":")" + kToken + R"("})", false},
      {"", false},
      {"\xFF\xFE{}", true},  // not UTF-8
  };
  for (const auto& c : cases) {
    testing::plant("default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}},
                   c.secret);
    auto loaded = load_shared_record(store_ids());
    if (c.load_fails) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().kind, StoreFailure::NotUtf8);
    } else {
      ASSERT_TRUE(loaded) << loaded.error().message;
      EXPECT_FALSE(*loaded);
    }
    // Loading must leave the bad item where it is; only an explicit store or delete changes it.
    ASSERT_EQ(probe_items().size(), 1u) << "a failed load repairs nothing";
    ASSERT_TRUE(store_record_json(store_ids(), record_text("fresh")));
    auto again = load_shared_record(store_ids());
    ASSERT_TRUE(again && *again);
    ASSERT_TRUE(delete_record(store_ids()));
    // The first round replaced the bad secret before deleting it. Planting it again checks that
    // delete also works on the bad secret itself.
    testing::plant("default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}},
                   c.secret);
    ASSERT_TRUE(delete_record(store_ids()));
    EXPECT_TRUE(probe_items().empty());
  }
}

// With two candidates the client cannot tell which one is the record, so the three operations fail
// in the same way and leave both items as they were.
TEST(Store, AmbiguousMatchesChangeNothing) {
  const std::map<std::string, std::string> full = {
      {"service", "ir.velmo.desktop.signin"}, {"username", "shared"}, {"target", "default"}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> items;
  };
  // In the second case neither item has a target, and the extra attribute x keeps their attribute
  // sets apart so that they are two items.
  const Case cases[] = {
      {"two collections", {{"default", full}, {"session", full}}},
      {"two in default without target",
       {{"default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}}},
        {"default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}, {"x", "1"}}}}},
  };
  for (const auto& c : cases) {
    for (const auto& [alias, attrs] : c.items) testing::plant(alias, attrs, record_text("amb"));
    auto loaded = load_shared_record(store_ids());
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().kind, StoreFailure::Ambiguous) << c.name;
    auto stored = store_record_json(store_ids(), record_text("new"));
    ASSERT_FALSE(stored) << c.name;
    EXPECT_EQ(stored.error().kind, StoreFailure::Ambiguous) << c.name;
    auto deleted = delete_record(store_ids());
    ASSERT_FALSE(deleted) << c.name;
    EXPECT_EQ(deleted.error().kind, StoreFailure::Ambiguous) << c.name;

    auto items = probe_items();
    ASSERT_EQ(items.size(), 2u) << c.name;
    // Both secrets still hold the planted user, so the failed store did not overwrite either of
    // them.
    for (const auto& item : items) EXPECT_NE(item.secret.find("\"amb\""), std::string::npos);
    // delete_record refuses to choose, so the items are cleared by service name before the next
    // case plants its own.
    ASSERT_EQ(testing::run_shell("secret-tool clear service ir.velmo.desktop.signin"), 0);
  }
}

// A single match on the full set of attributes is used wherever it lies. The store replaces it in
// the session collection and does not create another in the default one.
TEST(Store, OneMatchOutsideTheDefaultCollectionIsTheItem) {
  testing::plant(
      "session",
      {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}, {"target", "default"}},
      record_text("in-session"));
  auto loaded = load_shared_record(store_ids());
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->user_id(), "in-session");
  ASSERT_TRUE(store_record_json(store_ids(), record_text("replaced")));
  auto items = probe_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].collection, kSession);
  ASSERT_TRUE(delete_record(store_ids()));
  EXPECT_TRUE(probe_items().empty());
}

TEST(Store, WorkerThreadsLoadWhileTheMainLoopRuns) {
  // The shell loads from its blocking pool while GTK iterates the default main context; each
  // operation keeps its D-Bus signal work to itself.
  ASSERT_TRUE(store_record_json(store_ids(), record_text("threads")));
  vx::glib::CPtr<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
  // Atomic because four threads add to it. With ten loads each, complete success gives 40, and a
  // load counts only if it returned the expected user.
  std::atomic<int> good{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        auto r = load_shared_record(store_ids());
        if (r && *r && (*r)->user_id() == "threads") ++good;
      }
    });
  }
  // The loop ends itself once every worker is done (a quit sent before it runs would be lost).
  std::atomic<int> finished{0};
  // Joining happens on a thread of its own because the main thread has to stay inside the loop
  // while the workers load.
  std::thread stopper([&] {
    for (auto& w : workers) w.join();
    finished = 1;
  });
  // Carries the loop and the flag to the callback, which has no captures as it must convert to a
  // plain C function pointer. It lives on this stack frame, which outlasts the loop that uses it.
  struct Poll {
    GMainLoop* loop;
    std::atomic<int>* finished;
  } poll{loop.get(), &finished};
  // Checks the flag every 10 ms from inside the running loop, so the quit cannot come too early.
  // Returning G_SOURCE_REMOVE drops the timer, and no later call sees the pointer to poll.
  g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if (!p->finished->load()) return G_SOURCE_CONTINUE;
        g_main_loop_quit(p->loop);
        return G_SOURCE_REMOVE;
      },
      &poll);
  g_main_loop_run(loop.get());
  // Destroying a std::thread that is still joinable ends the program, so this join must come
  // before the end of the scope.
  stopper.join();
  EXPECT_EQ(good.load(), 40);
  ASSERT_TRUE(delete_record(store_ids()));
}

// Runs in its own environment: the login collection stays locked afterwards.
TEST(StoreLocked, ALockedItemThatCannotBeUnlockedIsAFailure) {
  // Stored while the collection is still unlocked; the three operations after the lock then meet
  // an existing item that they cannot open.
  ASSERT_TRUE(store_record_json(store_ids(), record_text("locked")));
  testing::lock_login_collection();
  auto loaded = load_shared_record(store_ids());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, StoreFailure::Refused) << loaded.error().message;
  auto stored = store_record_json(store_ids(), record_text("other"));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, StoreFailure::Refused) << stored.error().message;
  auto deleted = delete_record(store_ids());
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind, StoreFailure::Refused) << deleted.error().message;
  // The probe can still count the item in the locked collection, which shows that the refused
  // delete removed nothing.
  EXPECT_EQ(probe_items().size(), 1u);
}

// With --locked-keyring: nothing stored, the default collection locked.
TEST(StoreLockedKeyring, CreatingInALockedCollectionNeedsThePrompt) {
  auto loaded = load_shared_record(store_ids());
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_FALSE(*loaded);
  auto stored = store_record_json(store_ids(), record_text("x"));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, StoreFailure::Refused) << stored.error().message;
  EXPECT_TRUE(delete_record(store_ids()));
}

// In an environment of its own: the login collection, and with it the alias "default", is gone.
TEST(StoreNoDefaultCollection, OnlyAFullMatchElsewhereIsFound) {
  // Deletes the collection through the Secret Service interface itself, which also removes what
  // the alias pointed to.
  ASSERT_EQ(testing::run_shell("gdbus call --session --dest org.freedesktop.secrets --object-path "
                               "/org/freedesktop/secrets/collection/login --method "
                               "org.freedesktop.Secret.Collection.Delete >/dev/null"),
            0);
  auto loaded = load_shared_record(store_ids());
  ASSERT_FALSE(loaded);
  // No item and no default collection is reported as an error of its own, not as an absent record,
  // and delete fails here too although there is nothing to delete.
  EXPECT_EQ(loaded.error().kind, StoreFailure::NoDefaultAlias) << loaded.error().message;
  auto stored = store_record_json(store_ids(), record_text("x"));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, StoreFailure::NoDefaultAlias);
  auto deleted = delete_record(store_ids());
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind, StoreFailure::NoDefaultAlias);

  // The planted item has service, username and target, so it can be found without the alias. After
  // that, load and delete work again.
  testing::plant(
      "session",
      {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}, {"target", "default"}},
      record_text("elsewhere"));
  auto found = load_shared_record(store_ids());
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->user_id(), "elsewhere");
  EXPECT_TRUE(delete_record(store_ids()));
}

// With --no-secret-service.
TEST(StoreWithoutService, EveryOperationFails) {
  auto loaded = load_shared_record(store_ids());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, StoreFailure::NoService) << loaded.error().message;
  auto stored = store_record_json(store_ids(), record_text("x"));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind, StoreFailure::NoService);
  auto deleted = delete_record(store_ids());
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind, StoreFailure::NoService);
}

TEST(StoreWithoutBus, EveryOperationFails) {
  // No session bus at all: the address is unset and nothing answers at the runtime path.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // GLib looks for the bus socket under this directory when no address is set, so it must point at
  // a place where none exists. DISPLAY goes too, as it could let GLib start a bus by itself. The
  // changes apply to the whole process and are not undone, so a later test in the same process
  // would have no bus either.
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  unsetenv("DISPLAY");
  auto loaded = load_shared_record(store_ids());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, StoreFailure::NoService) << loaded.error().message;
  EXPECT_FALSE(store_record_json(store_ids(), record_text("x")));
  EXPECT_FALSE(delete_record(store_ids()));
}

}  // namespace
}  // namespace velmo::signin
