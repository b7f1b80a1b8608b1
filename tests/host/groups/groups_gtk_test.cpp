// The built-in groups against a real host: GTK windows and WebKit web views under Xvfb with a
// window manager. Requests are handed to the groups on the main thread as the bridge does, with
// a caller and an answer channel that records the reply.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "../bridge/test_app.h"
#include "host/groups.h"
#include "host/main_thread.h"

namespace {

using test::json;

// What one request led to. `taken` comes from the group's return value, `ok` and `value` from the
// answer channel; with no answer they stay false and null.
struct Reply {
  bool taken = false;  // false: the group left the name to the host's not-found answer
  bool ok = false;
  json value;
};

// Hands `key` with `args`, as called from the web view `caller`, to `group` on the main thread.
Reply call(const host::CommandGroup& group, const std::string& key, json args = json::object(),
           const std::string& caller = "main") {
  // The answer channel writes into this local through a reference, so a command run through here
  // has to answer before run_on_main returns. One that answered later would write to a dead
  // object.
  Reply reply;
  host::Request r;
  r.command = key;
  r.payload = host::Payload{std::move(args)};
  r.caller.window_label = caller;
  r.caller.webview_label = caller;
  // A caller label without an open window leaves the web view unset; the labels are still filled
  // in.
  if (auto w = test::app().window(caller)) r.caller.webview = w->webview();
  r.answer = host::Answer([&reply](bool ok, std::string body) {
    reply.ok = ok;
    // The body is JSON text on failure too: an error message arrives as a JSON string, which is
    // why the tables can compare errors and results in the same way.
    reply.value = json::parse(body);
  });
  // GTK and WebKit may be touched from the main thread only, while the tests run on a worker. If
  // the hop itself fails, the test is marked failed and the reply keeps its defaults.
  auto st = host::run_on_main([&] { reply.taken = group.handle(std::move(r), test::app()); });
  EXPECT_TRUE(st) << st.error();
  return reply;
}

// Polls up to 250 times with 20 ms between tries, about 5 seconds in all, and returns as soon as
// `done` holds. Only the test thread sleeps, so the main loop goes on handling the window events
// being waited for.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Gives each test two fresh windows: "main", which is the default caller of call(), and "w-other",
// which stands for a window that is not the caller's.
class Groups : public testing::Test {
 protected:
  void SetUp() override {
    main_ = test::open_page("main", "<!doctype html><p>main</p>");
    other_ = test::open_page("w-other", "<!doctype html><p>other</p>");
    ASSERT_TRUE(main_ && other_);
    // Wait until the window manager has mapped the window and GTK has allocated the web view.
    ASSERT_TRUE(eventually([&] {
      // Stays 0 if the run on the web view fails, so a failed attempt counts as not ready and is
      // tried again.
      int width = 0;
      (void)main_->webview()->run(
          [&](WebKitWebView* v) { width = gtk_widget_get_allocated_width(GTK_WIDGET(v)); });
      // 800 is the width the size queries expect later. Without this wait they could read the
      // allocation from before the window was mapped.
      return width == 800;
    }));
  }
  // The next test opens windows under the same two labels, so none may be left over.
  void TearDown() override { test::close_all_windows(); }
  std::shared_ptr<host::Window> main_, other_;
};

// One request and its expected reply. If `check` is set it decides alone and `value` is ignored,
// so those rows carry a nullptr there; a nullptr without a check means that the reply must be JSON
// null.
struct Case {
  const char* key;
  json args;
  bool ok;
  json value;                                        // compared when not discarded
  std::function<bool(const json&)> check = nullptr;  // else this
};

// Sends each row as a call from "main", in table order and against the same windows, so a row sees
// what earlier rows changed. A command the group doesn't take ends the table at once, while a
// wrong answer is recorded and the next row still runs.
void run_cases(const host::CommandGroup& group, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.args.dump());
    Reply r = call(group, c.key, c.args);
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(r.ok, c.ok) << r.value;
    if (c.check) {
      EXPECT_TRUE(c.check(r.value)) << r.value;
    } else {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

// Checks the shape alone: where the window manager puts a window, and where the pointer rests, is
// not fixed.
bool is_point(const json& v) {
  return v.is_object() && v["x"].is_number() && v["y"].is_number();
}

// Xvfb's one screen, 1280 x 800 at scale 1.
bool is_the_screen(const json& m) {
  // The work area is checked for its presence only, since its size is up to the window manager.
  return m.is_object() && m["scaleFactor"] == 1 &&
         m["size"] == json{{"width", 1280}, {"height", 800}} &&
         m["position"] == json{{"x", 0}, {"y", 0}} && m["workArea"]["size"].is_object();
}

TEST_F(Groups, WindowQueries) {
  const auto window = host::window_group();
  auto labels = call(window, "plugin:window|get_all_windows");
  EXPECT_EQ(labels.value, json({"main", "w-other"}));
  // Without a `label` a query is about the caller's window, so the first title is "main". The
  // monitor rows probe the edge of the 1280 pixel wide screen: x = 1279 is still on it, and x =
  // 1280 is the first position outside, which is a successful null and not an error.
  const std::vector<Case> cases = {
      {"plugin:window|title", json::object(), true, "main"},
      {"plugin:window|title", {{"label", "w-other"}}, true, "w-other"},
      {"plugin:window|title", {{"label", "nope"}}, false, "window `nope` not found"},
      {"plugin:window|title",
       {{"label", 7}},
       false,
       "invalid argument `label` of command `plugin:window|title`: expected a string, got a "
       "number"},
      {"plugin:window|scale_factor", json::object(), true, 1},
      {"plugin:window|inner_size", json::object(), true, {{"width", 800}, {"height", 600}}},
      {"plugin:window|outer_size", json::object(), true, nullptr,
       [](const json& v) { return v["width"] >= 800 && v["height"] >= 600; }},
      {"plugin:window|inner_position", json::object(), true, nullptr, is_point},
      {"plugin:window|outer_position", json::object(), true, nullptr, is_point},
      {"plugin:window|cursor_position", json::object(), true, nullptr, is_point},
      {"plugin:window|is_fullscreen", json::object(), true, false},
      {"plugin:window|is_minimized", json::object(), true, false},
      {"plugin:window|is_maximized", json::object(), true, false},
      {"plugin:window|is_decorated", json::object(), true, true},
      {"plugin:window|is_resizable", json::object(), true, true},
      {"plugin:window|is_maximizable", json::object(), true, true},
      {"plugin:window|is_minimizable", json::object(), true, true},
      {"plugin:window|is_closable", json::object(), true, true},
      {"plugin:window|is_visible", json::object(), true, true},
      {"plugin:window|is_enabled", json::object(), true, true},
      {"plugin:window|is_always_on_top", json::object(), true, false},
      {"plugin:window|theme", json::object(), true, nullptr,
       [](const json& v) { return v == "light" || v == "dark"; }},
      {"plugin:window|current_monitor", json::object(), true, nullptr, is_the_screen},
      {"plugin:window|primary_monitor", json::object(), true, nullptr, is_the_screen},
      {"plugin:window|available_monitors", json::object(), true, nullptr,
       [](const json& v) { return v.size() == 1 && is_the_screen(v[0]); }},
      {"plugin:window|monitor_from_point", {{"x", 1279}, {"y", 0.5}}, true, nullptr, is_the_screen},
      {"plugin:window|monitor_from_point", {{"x", 1280}, {"y", 10}}, true, nullptr},
      {"plugin:window|monitor_from_point",
       {{"x", 10}},
       false,
       "invalid argument `y` of command `plugin:window|monitor_from_point`: missing required key"},
      {"plugin:window|activity_name", json::object(), false,
       "command plugin:window|activity_name: windows of this desktop host have none"},
      {"plugin:window|set_size",
       {{"width", 10}},
       false,
       "command plugin:window|set_size is not supported by this host"},
  };
  run_cases(window, cases);
  // An unknown name is left to the host, unlike set_size above, which the group takes and answers
  // with a refusal.
  EXPECT_FALSE(call(window, "plugin:window|no_such_query").taken);
  // A closed window is a failure, not a stale answer.
  ASSERT_TRUE(other_->close());
  // Waits until the window reports itself closed, so that the queries below do not race with the
  // closing.
  ASSERT_TRUE(eventually([&] { return other_->is_closed(); }));
  EXPECT_EQ(call(window, "plugin:window|get_all_windows").value, json({"main"}));
  EXPECT_EQ(call(window, "plugin:window|title", {{"label", "w-other"}}).value,
            "window `w-other` not found");
}

TEST_F(Groups, ToggleMaximizeActsOnTheCallersWindowOnly) {
  const auto window = host::window_group();
  // A query that fails reads as not maximized, so waiting for true cannot end on an error.
  auto maximized = [&](const std::shared_ptr<host::Window>& w) {
    return w->is_maximized().value_or(false);
  };
  // Naming a window is allowed as long as it is the caller's own; the second call leaves the label
  // out and must reach the same window.
  Reply r = call(window, "plugin:window|internal_toggle_maximize", {{"label", "main"}});
  EXPECT_TRUE(r.ok) << r.value;
  // The window manager changes the state some time after the request. The second toggle must wait
  // for it, or it could start from the old state and the pair would not cancel out.
  EXPECT_TRUE(eventually([&] { return maximized(main_); }));
  r = call(window, "plugin:window|internal_toggle_maximize");
  EXPECT_TRUE(r.ok) << r.value;
  EXPECT_TRUE(eventually([&] { return !maximized(main_); }));

  r = call(window, "plugin:window|internal_toggle_maximize", {{"label", "w-other"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value,
            "command plugin:window|internal_toggle_maximize may act on the calling window only, "
            "not on `w-other`");
  // That something does not happen cannot be polled for, as the condition holds from the start.
  // The pause gives a wrongly sent request time to show its effect.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(maximized(other_));
}

TEST_F(Groups, WebviewQueriesAndInspector) {
  const auto webview = host::webview_group();
  // Each window holds one web view that shares its label and fills it, hence the position 0, 0 and
  // the full 800 x 600. The refused devtools row is meant to leave the inspectors closed for the
  // toggles that follow.
  run_cases(
      webview,
      {
          {"plugin:webview|get_all_webviews", json::object(), true,
           json::array({{{"label", "main"}, {"windowLabel", "main"}},
                        {{"label", "w-other"}, {"windowLabel", "w-other"}}})},
          {"plugin:webview|webview_size", json::object(), true, {{"width", 800}, {"height", 600}}},
          {"plugin:webview|webview_position", json::object(), true, {{"x", 0}, {"y", 0}}},
          {"plugin:webview|webview_size", {{"label", "none"}}, false, "window `none` not found"},
          {"plugin:webview|internal_toggle_devtools",
           {{"label", "w-other"}},
           false,
           "command plugin:webview|internal_toggle_devtools may act on the calling window "
           "only, not on `w-other`"},
          {"plugin:webview|webview_close", json::object(), false,
           "command plugin:webview|webview_close is not supported by this host"},
      });
  auto inspector_open = [&] {
    bool open = false;
    (void)main_->webview()->run([&](WebKitWebView* v) {
      // WebKit gives the inspector a web view of its own only while it is open, so a null pointer
      // means closed.
      open = webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(v)) != nullptr;
    });
    return open;
  };
  // The calls toggle, so the expectations below hold only from a closed start; with an open
  // inspector each of them would be reversed.
  ASSERT_FALSE(inspector_open());
  EXPECT_TRUE(call(webview, "plugin:webview|internal_toggle_devtools").ok);
  EXPECT_TRUE(eventually(inspector_open));
  EXPECT_TRUE(call(webview, "plugin:webview|internal_toggle_devtools").ok);
  EXPECT_TRUE(eventually([&] { return !inspector_open(); }));
}

TEST_F(Groups, AppIdentityAndListeners) {
  const auto app = host::app_group();
  // The bundle type follows this variable, and a value inherited from the shell would break the
  // row that expects null.
  unsetenv("APPIMAGE");
  // The listener rows depend on their order: the first removal succeeds because the row before it
  // registered handler 3, and the same removal repeated fails because nothing is left.
  run_cases(
      app, {
               {"plugin:app|name", json::object(), true, "host-test"},
               {"plugin:app|version", json::object(), true, "1.0.0"},
               {"plugin:app|identifier", json::object(), true, "org.example.hosttest"},
               {"plugin:app|host_version", json::object(), true, std::string(host::kHostVersion)},
               {"plugin:app|supports_multiple_windows", json::object(), true, true},
               {"plugin:app|bundle_type", json::object(), true, nullptr},
               {"plugin:app|register_listener", {{"event", "back"}, {"handler", 3}}, true, nullptr},
               {"plugin:app|remove_listener", {{"event", "back"}, {"handler", 3}}, true, nullptr},
               {"plugin:app|remove_listener",
                {{"event", "back"}, {"handler", 3}},
                false,
                "no listener 3 for `back` is registered"},
               {"plugin:app|register_listener",
                {{"event", "back"}},
                false,
                "invalid argument `handler` of command `plugin:app|register_listener`: missing "
                "required key"},
               {"plugin:app|app_hide", json::object(), false,
                "command plugin:app|app_hide is not supported by this host"},
           });
  // A listener belongs to the web view that registered it.
  EXPECT_TRUE(call(app, "plugin:app|register_listener", {{"event", "e"}, {"handler", 1}}).ok);
  // Same event and same handler number, but asked from the other web view: the listener of "main"
  // must not be found.
  EXPECT_FALSE(
      call(app, "plugin:app|remove_listener", {{"event", "e"}, {"handler", 1}}, "w-other").ok);
  // The change shows in the very next call, so the variable is read per request and not kept from
  // the start. It belongs to the whole process, hence the reset afterwards.
  setenv("APPIMAGE", "/opt/x.AppImage", 1);
  EXPECT_EQ(call(app, "plugin:app|bundle_type").value, "appimage");
  unsetenv("APPIMAGE");
}

TEST_F(Groups, PathGroupUsesTheApplicationIdentifier) {
  // The null test comes first because a std::string must not be built from a null pointer.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ASSERT_FALSE(home.empty());
  Reply r = call(host::path_group(), "plugin:path|resolve_directory",
                 {{"directory", "appCache"}, {"path", "a/../b"}});
  EXPECT_TRUE(r.ok) << r.value;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Mirrors the rule under test: XDG_CACHE_HOME counts only as an absolute path, so unset, empty
  // and relative values all fall back to .cache in the home directory. With HOME=/home/u and no
  // variable the reply is /home/u/.cache/org.example.hosttest/b, as a/../b shrinks to b.
  const std::string base = cache && *cache == '/' ? cache : home + "/.cache";
  EXPECT_EQ(r.value, base + "/org.example.hosttest/b");
}

// These groups do take the names they know and answer with a reason, so a page can tell an
// unsupported command from a misspelled one, which is not taken at all.
TEST_F(Groups, GroupsWithoutSupport) {
  run_cases(host::resources_group(), {{"plugin:resources|close",
                                       {{"rid", 1}},
                                       false,
                                       "command plugin:resources|close is not supported by this "
                                       "host"}});
  run_cases(host::image_group(), {{"plugin:image|new", json::object(), false,
                                   "command plugin:image|new is not supported by this host"}});
  run_cases(host::menu_group(), {{"plugin:menu|popup", json::object(), false,
                                  "command plugin:menu|popup is not supported by this host"}});
  run_cases(host::channel_group(),
            {{"plugin:channel|fetch", json::object(), false,
              "command plugin:channel|fetch: nothing to fetch, this host sends every answer in its "
              "reply"}});
  EXPECT_FALSE(call(host::menu_group(), "plugin:menu|frobnicate").taken);
}

}  // namespace
