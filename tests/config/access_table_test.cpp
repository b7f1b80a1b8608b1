// The shape of the access tables: which keys, and the four entries every key carries.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"
#include "config/app_context.h"
#include "host/group_commands.h"

namespace {

// Built on the first call and kept, so the entry addresses compared below stay the same.
const host::AccessTables& tables() {
  static const host::AccessTables t = config::build_app_context().access;
  return t;
}

// Puts the expected keys together without looking at the access tables, so that a grant added or
// dropped there shows up as a difference. Five groups are spelled out by hand; image, menu,
// resources and tray take whatever the host's own command lists hold.
std::set<std::string> expected_keys() {
  struct Group {
    const char* name;
    std::vector<std::string_view> commands;
  };
  const Group groups[] = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "host_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
      {"image", {std::begin(host::kImageCommands), std::end(host::kImageCommands)}},
      {"menu", {std::begin(host::kMenuCommands), std::end(host::kMenuCommands)}},
      {"resources", {std::begin(host::kResourcesCommands), std::end(host::kResourcesCommands)}},
      {"tray", {std::begin(host::kTrayCommands), std::end(host::kTrayCommands)}},
  };
  // These keys have no group and stand in the table without a prefix.
  std::set<std::string> keys = {
      "velmo_app_ready",
      "velmo_gate_open",
      "velmo_gate_show",
      "velmo_open_app_window",
      "velmo_open_window",
      "velmo_signin_forget",
      "velmo_signin_forget_here",
      "velmo_signin_mint",
      "velmo_signin_share",
      "velmo_signin_state",
      "velmo_update_begin",
      "velmo_update_chunk",
      "velmo_update_install",
      "velmo_window_ctl",
      "tts_available",
      "tts_speak",
      "tts_stop",
      "zept_devtools",
      "zept_private_window",
      "zept_set_options",
  };
  for (const Group& g : groups) {
    for (std::string_view c : g.commands) {
      // A group's command gets the form "plugin:group|command", so "title" in "window" becomes
      // "plugin:window|title".
      keys.insert(std::string("plugin:") + g.name + "|" + std::string(c));
    }
  }
  return keys;
}

TEST(AccessTables, ExactlyTheGrantedKeys) {
  std::set<std::string> actual;
  for (const auto& [key, entries] : tables().allowed_commands) actual.insert(key);
  // Comparing whole sets catches missing keys as well as extra ones.
  EXPECT_EQ(actual, expected_keys());
  // The expected set follows the host's lists, but this number does not. The 20 bare keys and the
  // 52 group commands spelled out above leave 40 for the four host lists, so a change in their
  // length fails here even if both sets still agree.
  EXPECT_EQ(actual.size(), 112u);
  EXPECT_TRUE(tables().denied_commands.empty());
  EXPECT_TRUE(tables().command_scopes.empty());
  EXPECT_TRUE(tables().global_scopes.empty());
  // While this is set, local requests for bare names need an entry too.
  EXPECT_TRUE(tables().app_acl_defined);
}

// The order matters beyond this test, because the access check tests name entries by index: 0 is
// local, 1 the application host, 2 the sibling host and 3 the wildcard.
TEST(AccessTables, EveryKeyHasTheFourEntriesInOrder) {
  const std::string app = std::string("https://") + velmo::settings::kAppHost;
  // The application's origin and the API base must be the same text, with no trailing slash on
  // either.
  EXPECT_EQ(app, velmo::settings::kApiBase);
  const std::vector<std::string> remote_sources = {
      app, std::string("https://") + velmo::settings::kSiblingHost,
      std::string("https://*.") + velmo::settings::kPlatformDomain};
  const std::vector<std::string> windows = {"main", "velmo-battle-*", "private-*"};

  // One list shared by every key, not a copy of its compiled patterns per key.
  const host::AccessEntry* shared = tables().allowed_commands.begin()->second.data();
  for (const auto& [key, entries] : tables().allowed_commands) {
    SCOPED_TRACE(key);
    // Compares the address of the storage, since equal contents would not show that the list is
    // shared.
    EXPECT_EQ(entries.data(), shared);
    // Has to stop the test on a mismatch, because the entries are indexed up to 3 below.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].context.kind, host::OriginContext::Kind::Local);
    EXPECT_FALSE(entries[0].context.remote.has_value());
    for (size_t i = 0; i < 4; ++i) {
      const host::AccessEntry& e = entries[i];
      if (i > 0) {
        EXPECT_EQ(e.context.kind, host::OriginContext::Kind::Remote);
        ASSERT_TRUE(e.context.remote.has_value());
        // Entry 0 is local and has no source, so the remote sources are shifted by one: entry 3
        // pairs with remote_sources[2], the wildcard.
        EXPECT_EQ(e.context.remote->source, remote_sources[i - 1]);
      }
      std::vector<std::string> sources;
      for (const host::LabelPattern& p : e.windows) sources.push_back(p.source);
      EXPECT_EQ(sources, windows);
      // With no web-view patterns, the window label alone decides whether an entry covers a
      // request.
      EXPECT_TRUE(e.webviews.empty());
      EXPECT_FALSE(e.scope.has_value());
    }
  }
}

}  // namespace
