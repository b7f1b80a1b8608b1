// The host's access check, against the application's real tables and against small hand-made ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "config/app_context.h"
#include "host/access.h"

namespace {

using velmo::settings::kAppHost;
using velmo::settings::kPlatformDomain;
using velmo::settings::kSiblingHost;

// Built on the first call and then shared by the tests of this program. The object stays in place
// until the program ends, so pointers to its entries remain valid between calls. A test that needs
// other settings has to change a copy.
const host::AccessTables& tables() {
  static const host::AccessTables t = config::build_app_context().access;
  return t;
}

// Gives + a std::string on its left, because two C strings cannot be added.
std::string str(const char* s) {
  return s;
}
// Has no trailing slash, so that cases can append a port, a path or a further host label.
const std::string kApp = str("https://") + kAppHost;

// "" is a local request; anything else a remote one with that URL.
host::RequestOrigin origin(const std::string& page) {
  // An empty page cannot be parsed as a URL, which leaves it free to mean a local request.
  if (page.empty()) return host::RequestOrigin::local();
  auto u = velmo::url::parse(page);
  EXPECT_TRUE(u.ok()) << page;
  // ASSERT macros cannot be used in a function that returns a value, so a bad URL is recorded as a
  // failure above and the check goes on with an empty one.
  return host::RequestOrigin::remote(u.ok() ? u.value() : velmo::url::Url{});
}

// Indices of the admitting entries, or nullopt on refusal (whose text is checked too).
std::optional<std::vector<size_t>> admitted(const host::AccessTables& t, const std::string& key,
                                            const std::string& window, const std::string& page,
                                            const std::string& webview = "") {
  // Without a web-view label the window's label serves for both, as in all tests but the one for
  // web-view patterns.
  auto result =
      host::check_access(t, key, window, webview.empty() ? window : webview, origin(page));
  if (!result) {
    EXPECT_EQ(result.error(), "command " + key + " not allowed by the access table");
    return std::nullopt;
  }
  std::vector<size_t> indices;
  // The key may be missing here although the request was admitted, as for the channel data fetch;
  // the result is then an empty list and the loop does not run.
  auto it = t.allowed_commands.find(key);
  for (const host::AccessEntry* e : result.value()) {
    // Pointers into the table, in table order.
    if (it == t.allowed_commands.end()) {
      ADD_FAILURE() << "entry for a key without entries";
      break;
    }
    // Subtracting the start of the key's list turns the pointer into an index, so a pointer to the
    // fourth entry gives 3. This holds only while check_access() returns pointers into `t` itself,
    // not into a copy.
    indices.push_back(static_cast<size_t>(e - it->second.data()));
  }
  return indices;
}

using Idx = std::vector<size_t>;
// Differs from Idx{}, which means admitted without an entry to show for it.
const std::optional<Idx> kRefused = std::nullopt;

// The four strings are given in the order what, key, window, page; an empty page means a local
// request.
struct Case {
  std::string what, key, window, page;
  std::optional<Idx> expected;
};

// The trace names the row in a failure message, and EXPECT lets the remaining rows run after one
// fails.
void run(const host::AccessTables& t, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + " [" + c.key + " in '" + c.window + "' from '" + c.page + "']");
    EXPECT_EQ(admitted(t, c.key, c.window, c.page), c.expected);
  }
}

// Window and page stay the same, so the key alone decides. A page on the application host matches
// entry 1, its own origin, and entry 3, the wildcard for the platform domain, hence Idx{1, 3}.
// Entry 0 is for local requests and entry 2 for the sibling host. Keys are compared exactly:
// another case, a stray space or a missing group prefix is a refusal.
TEST(AccessCheck, Keys) {
  const std::string page = kApp + "/app/pelarinth?standalone=1&sv=1.0.0.18";
  run(tables(),
      {
          {"own command", "velmo_window_ctl", "main", page, Idx{1, 3}},
          {"own command without a handler", "zept_devtools", "main", page, Idx{1, 3}},
          {"speech probe", "tts_available", "main", page, Idx{1, 3}},
          {"core query", "plugin:window|title", "main", page, Idx{1, 3}},
          {"host version query", "plugin:app|host_version", "main", page, Idx{1, 3}},
          {"maximise toggle", "plugin:window|internal_toggle_maximize", "main", page, Idx{1, 3}},
          {"event listen", "plugin:event|listen", "main", page, Idx{1, 3}},
          {"window change", "plugin:window|set_size", "main", page, kRefused},
          {"dragging", "plugin:window|start_dragging", "main", page, kRefused},
          {"new web view window", "plugin:webview|create_webview_window", "main", page, kRefused},
          {"case differs", "Velmo_window_ctl", "main", page, kRefused},
          {"group case differs", "plugin:Window|title", "main", page, kRefused},
          {"trailing space", "velmo_window_ctl ", "main", page, kRefused},
          {"leading space", " velmo_window_ctl", "main", page, kRefused},
          {"empty key", "", "main", page, kRefused},
          {"bare core name", "title", "main", page, kRefused},
      });
}

// Key and window stay the same while the origin varies. Port 443 is the default of https, so
// naming it changes nothing, while 8443 or 80 is a refusal. The wildcard needs at least one label
// before the domain: "a.b." in front matches entry 3, the bare domain matches nothing. The sibling
// host matches its own entry 2 as well as the wildcard.
TEST(AccessCheck, Origins) {
  const std::string domain = kPlatformDomain;
  run(tables(),
      {
          {"app host", "velmo_window_ctl", "main", kApp + "/", Idx{1, 3}},
          {"app host, no path", "velmo_window_ctl", "main", kApp, Idx{1, 3}},
          {"app host, port 443", "velmo_window_ctl", "main", kApp + ":443/app", Idx{1, 3}},
          {"app host, user info, query, fragment", "velmo_window_ctl", "main",
           str("https://u:p@") + kAppHost + "/a/b?x=1#frag", Idx{1, 3}},
          {"app host in capitals", "velmo_window_ctl", "main",
           "https://" +
               [] {
                 // URL parsing lowers the case of the host, so capitals must lead to the same
                 // entries. The cast to unsigned char is needed because std::toupper is undefined
                 // for negative values.
                 std::string h = kAppHost;
                 for (char& c : h)
                   c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                 return h;
               }() +
               "/",
           Idx{1, 3}},
          {"sibling host", "velmo_window_ctl", "main", str("https://") + kSiblingHost + "/x",
           Idx{2, 3}},
          {"two labels deep", "velmo_window_ctl", "main", "https://a.b." + domain + "/", Idx{3}},
          {"app host, other port", "velmo_window_ctl", "main", kApp + ":8443/", kRefused},
          {"app host, port 80", "velmo_window_ctl", "main", kApp + ":80/", kRefused},
          {"plain http", "velmo_window_ctl", "main", str("http://") + kAppHost + "/", kRefused},
          {"websocket scheme", "velmo_window_ctl", "main", str("wss://") + kAppHost + "/",
           kRefused},
          {"bare domain", "velmo_window_ctl", "main", "https://" + domain + "/", kRefused},
          {"domain as a prefix", "velmo_window_ctl", "main", "https://" + domain + ".example.com/",
           kRefused},
          {"app host as a prefix", "velmo_window_ctl", "main", kApp + ".example.com/", kRefused},
          {"domain glued to a label", "velmo_window_ctl", "main", "https://evil" + domain + "/",
           kRefused},
          {"outside the platform", "velmo_window_ctl", "main", "https://example.com/", kRefused},
          {"local page", "velmo_window_ctl", "main", "", Idx{0}},
          {"local page, core command", "plugin:path|join", "main", "", Idx{0}},
      });
}

// The patterns are "main", "velmo-battle-*" and "private-*", and each must match the whole label,
// case included. The star also stands for nothing, so "velmo-battle-" is covered, while
// "velmo-battle" lacks the hyphen and is not. It also takes a slash and non-ASCII text.
TEST(AccessCheck, WindowLabels) {
  struct Label {
    const char* label;
    bool covered;
  };
  const Label labels[] = {
      {"main", true},
      {"velmo-battle-", true},
      {"velmo-battle-x", true},
      {"velmo-battle-a/b", true},
      {"private-", true},
      {"private-x", true},
      {"private-\xC3\xA9", true},
      {"velmo-battle", false},
      {"Main", false},
      {"main2", false},
      {" main", false},
      {"xprivate-", false},
      {"Private-x", false},
      {"PRIVATE-X", false},
      {"Velmo-battle-1", false},
      {"velmo-game", false},
      {"", false},
  };
  for (const Label& l : labels) {
    // Coverage must not depend on the kind of key or on whether the request is local or remote, so
    // each label is tried in all six combinations.
    for (const char* key : {"velmo_window_ctl", "tts_available", "plugin:event|listen"}) {
      SCOPED_TRACE(std::string(key) + " in '" + l.label + "'");
      auto remote = admitted(tables(), key, l.label, kApp + "/");
      auto local = admitted(tables(), key, l.label, "");
      EXPECT_EQ(remote.has_value(), l.covered);
      EXPECT_EQ(local.has_value(), l.covered);
    }
  }
}

// Works on a copy, so the shared tables keep their flag. With the flag off, a local request for a
// key without a "plugin:" prefix passes in any window with no admitting entry, hence Idx{}. Local
// core commands and all remote requests still go through the table.
TEST(AccessCheck, WithoutAppAclLocalBareNamesPass) {
  host::AccessTables t = tables();
  t.app_acl_defined = false;
  run(t, {
             {"local, listed", "velmo_window_ctl", "main", "", Idx{}},
             {"local, unlisted", "anything_at_all", "velmo-game", "", Idx{}},
             {"local, core command still checked", "plugin:window|set_size", "main", "", kRefused},
             {"local, listed core command", "plugin:window|title", "main", "", Idx{0}},
             {"remote, listed", "velmo_window_ctl", "main", kApp + "/", Idx{1, 3}},
             {"remote, unlisted", "anything_at_all", "main", kApp + "/", kRefused},
             {"remote, uncovered window", "velmo_window_ctl", "velmo-game", kApp + "/", kRefused},
         });
}

// The key has no entries in the real tables, so admission shows as an empty list, even for a
// foreign page or an uncovered window.
TEST(AccessCheck, ChannelDataFetchIsNeverRefusedByTheAllowedTable) {
  const std::string key(host::kFetchChannelDataCommand);
  run(tables(), {
                    {"covered window", key, "main", kApp + "/", Idx{}},
                    {"uncovered window", key, "velmo-game", kApp + "/", Idx{}},
                    {"foreign page", key, "main", "https://example.com/", Idx{}},
                    {"local page", key, "main", "", Idx{}},
                });
}

// Each pattern must compile, since the result is dereferenced without a test.
host::AccessEntry entry(std::vector<std::string> windows, std::vector<std::string> webviews) {
  host::AccessEntry e;  // Local
  for (const std::string& w : windows) e.windows.push_back(*host::compile_label_pattern(w));
  for (const std::string& w : webviews) e.webviews.push_back(*host::compile_label_pattern(w));
  return e;
}

TEST(AccessCheck, DeniedTableAndWebviewPatterns) {
  host::AccessTables t;
  // With false, the local "cmd" rows would pass without an entry, and the patterns would not be
  // tested.
  t.app_acl_defined = true;
  // An entry admits when either its window or its web-view patterns match: window "main" gives
  // entry 0, web view "panel-1" entry 1, and "main" with "panel-2" both.
  t.allowed_commands["cmd"] = {entry({"main"}, {}), entry({}, {"panel-*"})};
  t.allowed_commands["blocked"] = {entry({"*"}, {})};
  // A matching denied entry wins over the allowed star, so "blocked" is refused in "main" and
  // admitted in "second".
  t.denied_commands["blocked"] = {entry({"main"}, {})};
  // The exempt command skips only the allowed table: "main" is refused by the denied entry
  // although an allowed one matches, and "x" passes although none does.
  t.allowed_commands[std::string(host::kFetchChannelDataCommand)] = {entry({"main"}, {})};
  t.denied_commands[std::string(host::kFetchChannelDataCommand)] = {entry({"main"}, {})};

  struct Row {
    const char *what, *key, *window, *webview;
    std::optional<Idx> expected;
  };
  const Row rows[] = {
      {"window pattern", "cmd", "main", "other", Idx{0}},
      {"web-view pattern", "cmd", "other", "panel-1", Idx{1}},
      {"both", "cmd", "main", "panel-2", Idx{0, 1}},
      {"neither", "cmd", "other", "other", kRefused},
      {"denied entry matches", "blocked", "main", "main", kRefused},
      {"denied entry does not match", "blocked", "second", "second", Idx{0}},
      {"exempt command, denied", "plugin:channel|fetch", "main", "main", kRefused},
      {"exempt command, not denied, no entry", "plugin:channel|fetch", "x", "x", Idx{}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The page is empty because the hand-made entries are local ones.
    EXPECT_EQ(admitted(t, r.key, r.window, "", r.webview), r.expected);
  }
}

TEST(AccessCheck, GuardedCheckAgreesWithThePureOne) {
  const host::AccessControl control(tables());
  auto admitted_entries =
      control.check("velmo_window_ctl", "main", "main", origin(kApp + "/app/pelarinth"));
  ASSERT_TRUE(admitted_entries.ok());
  const auto& entries = tables().allowed_commands.at("velmo_window_ctl");
  // Compares addresses, so the control has to answer with the very entries of tables(), not with
  // equal copies.
  EXPECT_EQ(admitted_entries.value(), (host::AdmittingEntries{&entries[1], &entries[3]}));
  auto refused = control.check("plugin:window|set_size", "main", "main", origin(kApp + "/"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "command plugin:window|set_size not allowed by the access table");
}

}  // namespace
