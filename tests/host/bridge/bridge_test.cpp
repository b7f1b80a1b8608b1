#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "app_impl.h"
#include "host/main_thread.h"
#include "script_json.h"
#include "test_app.h"

namespace {

using test::json;
using test::recorder;

bool was_dispatched(const std::string& command) {
  auto all = recorder().dispatched();
  return std::find(all.begin(), all.end(), command) != all.end();
}

// A page that runs `body` (script) with `invoke` and `report` at hand.
std::string page(const std::string& body, const std::string& head = "") {
  return "<!doctype html><html><head>" + head +
         "</head><body><script>\n"
         "var invoke = window.__HOST__.core.invoke;\n"
         "function report(x) { return invoke('report', x); }\n"
         "function settle(p) { return p.then(function (v) { return {ok: true, v: v}; },"
         " function (e) { return {ok: false, v: e}; }); }\n" +
         body + "\n</script></body></html>";
}

class Bridge : public testing::Test {
 protected:
  void TearDown() override { test::close_all_windows(); }
};

// Round trips from an https page: sync and async handlers, JSON and raw payloads, rejections,
// unknown names and names the access table does not list.
TEST_F(Bridge, InvokeRoundTrips) {
  test::open_page("main", page(R"(
    var bytes = new Uint8Array([0, 1, 127, 128, 255]);
    Promise.all([
      settle(invoke('echo', {a: 1, s: "q\"\\ \u2028 <\/script> \u067e"})),
      settle(invoke('echo_async', {n: [1, 2, 3]})),
      settle(invoke('fail', {text: 'boom "quoted"'})),
      settle(invoke('echo', bytes)),
      settle(invoke('echo', bytes.buffer)),
      settle(invoke('nope', {})),
      settle(invoke('plugin:window|set_size', {})),
      settle(invoke('plugin:nogroup|x', {})),
      settle(invoke('silent', {})),
      settle(invoke('echo')),
    ]).then(function (r) { report({tag: 'roundtrip', results: r}); });
  )"));
  auto r = recorder().wait_report("roundtrip");
  ASSERT_TRUE(r) << "no report from the page";
  const json& res = (*r)["results"];
  struct Expect {
    bool ok;
    json value;
  } expect[] = {
      {true, {{"a", 1}, {"s", "q\"\\ \u2028 </script> \u067e"}}},
      {true, {{"async", {{"n", {1, 2, 3}}}}}},
      {false, "boom \"quoted\""},
      {true, {{"raw", {0, 1, 127, 128, 255}}}},
      {true, {{"raw", {0, 1, 127, 128, 255}}}},
      {false, "command nope not found"},
      {false, "command plugin:window|set_size not allowed by the access table"},
      {false, "command plugin:nogroup|x not allowed by the access table"},
      {false, "the command ended without an answer"},
      {true, json::object()},
  };
  ASSERT_EQ(res.size(), std::size(expect));
  for (std::size_t i = 0; i < res.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(res[i]["ok"], expect[i].ok);
    EXPECT_EQ(res[i]["v"], expect[i].value);
  }
}

// Bodies many times the size of one read of the request stream arrive whole: raw bytes, a long
// plain string, and a long string with escapes and non-ASCII text.
TEST_F(Bridge, LargePayloadsArriveWhole) {
  test::open_page("main", page(R"(
    var bytes = new Uint8Array(300001);
    for (var i = 0; i < bytes.length; i++) bytes[i] = (i * 7) & 255;
    var plain = 'QUJD'.repeat(75001), mixed = '';
    for (var i = 0; i < 300001; i++) mixed += String.fromCharCode(i % 5 ? 32 + i % 95 : 0x67e);
    Promise.all([invoke('echo', bytes), invoke('echo', {plain: plain, mixed: mixed})])
      .then(function (r) {
        var raw = r[0].raw;
        report({tag: 'large', raw: raw.length === bytes.length &&
                                   raw.every(function (b, i) { return b === bytes[i]; }),
                plain: r[1].plain === plain, mixed: r[1].mixed === mixed});
      }, function (e) { report({tag: 'large', error: String(e)}); });
  )"));
  auto r = recorder().wait_report("large");
  ASSERT_TRUE(r) << "no report from the page";
  EXPECT_EQ(*r, json({{"tag", "large"}, {"raw", true}, {"plain", true}, {"mixed", true}}));
}

// Requests without the key, and requests that are no script POST, never reach a handler.
TEST_F(Bridge, KeylessAndNonPostRequestsAreDropped) {
  test::open_page("main", page(R"(
    var url = 'bridge://local/probe';
    function status(p) { return p.then(function (r) { return r.status; }, function () { return 'rejected'; }); }
    var form = document.createElement('form');
    form.method = 'POST'; form.action = url; form.target = 'sink';
    var sink = document.createElement('iframe'); sink.name = 'sink';
    document.body.appendChild(sink); document.body.appendChild(form);
    form.submit();
    var img = new Image(); img.src = url;
    Promise.all([
      status(fetch(url, {method: 'POST', body: '{}', headers: {'Content-Type': 'application/json'}})),
      status(fetch(url, {method: 'POST', body: '{}', headers: {'X-Invoke-Key': 'guess'}})),
      status(fetch(url)),
    ]).then(function (s) {
      setTimeout(function () { report({tag: 'keyless', statuses: s}); }, 300);
    });
  )"));
  auto r = recorder().wait_report("keyless");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["statuses"], json({403, 403, 403}));
  EXPECT_FALSE(was_dispatched("probe"));
}

// A cross-origin frame inside an admitted page reaches nothing: not the parent's library, not the
// fallback handler, not the bridge (it has no key; its origin is not admitted either).
TEST_F(Bridge, CrossOriginFrameCannotInvoke) {
  const std::string frame = R"(<script>
    var out = {};
    try { out.parent = typeof parent.__HOST__.core.invoke; } catch (e) { out.parent = 'blocked'; }
    out.host = typeof window.__HOST__;
    out.handlers = (window.webkit && window.webkit.messageHandlers) ? Object.keys(window.webkit.messageHandlers).length : 0;
    fetch('bridge://local/probe', {method: 'POST', body: '{}', headers: {'X-Invoke-Key': 'x'}})
      .then(function (r) { out.fetch = r.status; }, function () { out.fetch = 'rejected'; })
      .then(function () { parent.postMessage(JSON.stringify(out), '*'); });
  </script>)";
  test::open_page("main", page("window.addEventListener('message', function (e) {"
                               "  report({tag: 'frame', result: JSON.parse(e.data)});"
                               "});"
                               "var f = document.createElement('iframe');"
                               "f.setAttribute('sandbox', 'allow-scripts');"
                               "f.srcdoc = " +
                               host::js_string_literal(frame) +
                               ";"
                               "document.body.appendChild(f);"));
  auto r = recorder().wait_report("frame");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["result"]["parent"], "blocked");
  EXPECT_EQ((*r)["result"]["host"], "undefined");
  EXPECT_EQ((*r)["result"]["handlers"], 0);
  EXPECT_NE((*r)["result"]["fetch"], 200);
  EXPECT_FALSE(was_dispatched("probe"));
}

// Page scripts that plant getters on Object.prototype (read by the engine for missing dictionary
// members, and by JSON.stringify for toJSON) never see the invoke key, on either channel.
TEST_F(Bridge, PrototypeGettersDoNotSeeTheKey) {
  const std::string trap = R"(<script>
    window.seen = [];
    ['method', 'headers', 'body', 'mode', 'credentials', 'cache', 'redirect', 'referrer',
     'referrerPolicy', 'integrity', 'keepalive', 'signal', 'priority', 'duplex', 'window',
     'detail', 'bubbles', 'cancelable', 'composed', 'toJSON', 'X-Invoke-Key', 'key'
    ].forEach(function (name) {
      Object.defineProperty(Object.prototype, name, {configurable: true, get: function () {
        if (window.trapBusy) return undefined;  // the trap's own JSON.stringify reads toJSON
        window.trapBusy = true;
        try { window.seen.push(JSON.stringify(Object.getOwnPropertyNames(this).map(
          function (k) { var d = Object.getOwnPropertyDescriptor(this, k); return [k, String(d.value)]; }, this))); } catch (e) {}
        window.trapBusy = false;
        return undefined;
      }});
    });
  </script>)";
  const std::string body = R"(
    settle(invoke('echo', {x: 1})).then(function (r) {
      var out = {tag: 'trap-' + (document.querySelector('meta') ? 'relay' : 'fetch'), r: r, seen: window.seen.join('|')};
      ['method', 'headers', 'body', 'mode', 'credentials', 'cache', 'redirect', 'referrer',
       'referrerPolicy', 'integrity', 'keepalive', 'signal', 'priority', 'duplex', 'window',
       'detail', 'bubbles', 'cancelable', 'composed', 'toJSON', 'X-Invoke-Key', 'key'
      ].forEach(function (name) { delete Object.prototype[name]; });
      report(out);
    });
  )";
  const std::string csp =
      "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'none'\">";
  const std::string& key = test::app().impl().invoke_key;
  for (const char* channel : {"fetch", "relay"}) {
    SCOPED_TRACE(channel);
    test::open_page("main", page(body, std::string(channel) == "relay" ? csp + trap : trap));
    auto r = recorder().wait_report(std::string("trap-") + channel);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["r"], json({{"ok", true}, {"v", {{"x", 1}}}}));
    EXPECT_EQ((*r)["seen"].get<std::string>().find(key), std::string::npos);
    test::close_all_windows();
  }
}

// When the page's fetch to the bridge fails (here a content security policy forbids it), the
// library switches to the relay, which is attributed to the web view's address.
TEST_F(Bridge, FallbackChannelWhenFetchFails) {
  const std::string csp =
      "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'none'\">";
  test::open_page("main", page(R"(
    var bytes = new Uint8Array([9, 8, 7]);
    Promise.all([
      settle(invoke('echo', {via: 'relay'})),
      settle(invoke('echo', bytes)),
      settle(invoke('fail', {text: 'nope'})),
      settle(invoke('missing_cmd')),
    ]).then(function (r) { report({tag: 'fallback', results: r}); });
  )",
                               csp));
  auto r = recorder().wait_report("fallback");
  ASSERT_TRUE(r);
  const json& res = (*r)["results"];
  EXPECT_EQ(res[0], json({{"ok", true}, {"v", {{"via", "relay"}}}}));
  EXPECT_EQ(res[1], json({{"ok", true}, {"v", {{"raw", {9, 8, 7}}}}}));
  EXPECT_EQ(res[2], json({{"ok", false}, {"v", "nope"}}));
  EXPECT_EQ(res[3], json({{"ok", false}, {"v", "command missing_cmd not found"}}));
}

// A command whose page is left before the answer arrives ran once: the aborted fetch is not sent
// again through the fallback channel.
TEST_F(Bridge, CommandThatLeavesItsPageRunsOnce) {
  test::open_page("main", page("invoke('leave', {});"));
  for (int i = 0; i < 100 && !was_dispatched("leave"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto all = recorder().dispatched();
  EXPECT_EQ(std::count(all.begin(), all.end(), std::string("leave")), 1);
}

// A page of an origin the table does not admit is refused through either channel; a window whose
// label matches no pattern likewise.
TEST_F(Bridge, RefusedOriginsAndLabelsThroughBothChannels) {
  const std::string csp =
      "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'none'\">";
  const std::string body = R"(
    settle(invoke('probe', {})).then(function (r) {
      document.title = JSON.stringify(r);
    });
  )";
  struct Case {
    const char* label;
    const char* base;
    bool fallback;
  } cases[] = {
      {"main", "https://evil.example/x", false}, {"main", "https://evil.example/x", true},
      {"main", "http://app.velmo.ir/x", false},  {"other", "https://app.velmo.ir/x", false},
      {"other", "https://app.velmo.ir/x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.base + (c.fallback ? " fallback" : ""));
    auto w = test::open_page(c.label, page(body, c.fallback ? csp : ""), c.base);
    ASSERT_TRUE(w);
    std::string title;
    for (int i = 0; i < 200; ++i) {
      (void)w->webview()->run([&](WebKitWebView* v) {
        const char* t = webkit_web_view_get_title(v);
        title = t ? t : "";
      });
      if (title.find("ok") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(test::json::parse(title, nullptr, false),
              json({{"ok", false}, {"v", "command probe not allowed by the access table"}}));
    test::close_all_windows();
  }
  EXPECT_FALSE(was_dispatched("probe"));
}

// A foreign page stays the foreign page while the host navigates its web view to an admitted
// origin and the new page has not committed yet (the engine reports the new address as soon as
// the load starts; here the admitted host accepts the connection and never answers): the web
// view's address is still the foreign one, and its requests on the fallback channel are refused.
TEST_F(Bridge, AddressOfAPageBeingLeftIsItsOwnUntilTheNextCommits) {
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  int one = 1;
  setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(443);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
  ASSERT_EQ(listen(silent, 16), 0);
  const std::string csp =
      "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'none'\">";
  auto w = test::open_page("main",
                           page(R"(
    settle(invoke('relay_race', {})).then(function () {
      document.title = 'relay';
      setInterval(function () { invoke('relay_race', {}).catch(function () {}); }, 5);
    });
  )",
                                csp),
                           "https://evil.example/x");
  ASSERT_TRUE(w);
  std::string title;
  for (int i = 0; i < 200 && title != "relay"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)w->webview()->run([&](WebKitWebView* v) {
      const char* t = webkit_web_view_get_title(v);
      title = t ? t : "";
    });
  }
  ASSERT_EQ(title, "relay");
  ASSERT_TRUE(w->webview()->navigate(*velmo::url::parse("https://app.velmo.ir/slow")));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string engine;
  (void)w->webview()->run([&](WebKitWebView* v) {
    const char* u = webkit_web_view_get_uri(v);
    engine = u ? u : "";
  });
  EXPECT_EQ(engine, "https://app.velmo.ir/slow") << "the load is expected to be under way";
  EXPECT_EQ(w->webview()->url().value_or(""), "https://evil.example/x");
  test::close_all_windows();
  close(silent);
  EXPECT_FALSE(was_dispatched("relay_race"));
}

// An event emitted from a worker thread reaches the page that listens and not the one that
// stopped listening; the host's own listeners hear it too.
TEST_F(Bridge, EventsFromAWorkerReachListeningPagesOnly) {
  const std::string body = R"(
    var got = [];
    var E = window.__HOST__.event;
    E.listen('sync', function (e) { report({tag: 'sync-' + LABEL, got: got}); });
    E.listen('test-event', function (e) { got.push(e.payload); }).then(function (stop) {
      if (LABEL === 'w-b') return stop();
    }).then(function () { report({tag: 'ready-' + LABEL}); });
  )";
  auto a = test::open_page("w-a", page("var LABEL = 'w-a';" + body));
  auto b = test::open_page("w-b", page("var LABEL = 'w-b';" + body));
  ASSERT_TRUE(recorder().wait_report("ready-w-a"));
  ASSERT_TRUE(recorder().wait_report("ready-w-b"));
  std::atomic<int> heard{0};
  auto id = test::app().listen("test-event", [&](const json& p) {
    if (p == json({{"n", 1}, {"s", "</script>\u2028"}})) ++heard;
  });
  std::thread([] {
    EXPECT_TRUE(test::app().emit("test-event", {{"n", 1}, {"s", "</script>\u2028"}}));
    EXPECT_TRUE(test::app().emit("sync", nullptr));
  }).join();
  auto ra = recorder().wait_report("sync-w-a");
  auto rb = recorder().wait_report("sync-w-b");
  ASSERT_TRUE(ra);
  ASSERT_TRUE(rb);
  EXPECT_EQ((*ra)["got"], json::array({{{"n", 1}, {"s", "</script>\u2028"}}}));
  EXPECT_EQ((*rb)["got"], json::array());
  EXPECT_EQ(heard.load(), 1);
  test::app().unlisten(id);
  EXPECT_FALSE(test::app().emit("bad name", nullptr));
}

// A page's emit goes to the other pages through the event group; emit_to only to its target.
TEST_F(Bridge, PageEmitAndEmitTo) {
  const std::string body = R"(
    var got = [];
    var E = window.__HOST__.event;
    E.listen('ping', function (e) { got.push(e.payload); });
    E.listen('done', function () { report({tag: 'done-' + LABEL, got: got}); })
      .then(function () { report({tag: 'ready-' + LABEL}); });
  )";
  test::open_page("w-a", page("var LABEL = 'w-a';" + body));
  test::open_page("w-b", page("var LABEL = 'w-b';" + body));
  ASSERT_TRUE(recorder().wait_report("ready-w-a"));
  ASSERT_TRUE(recorder().wait_report("ready-w-b"));
  test::open_page("w-c", page(R"(
    var E = window.__HOST__.event;
    E.emit('ping', 'all').then(function () { return E.emitTo('w-b', 'ping', 'only-b'); })
      .then(function () { return E.emit('done'); });
  )"));
  auto ra = recorder().wait_report("done-w-a");
  auto rb = recorder().wait_report("done-w-b");
  ASSERT_TRUE(ra);
  ASSERT_TRUE(rb);
  EXPECT_EQ((*ra)["got"], json({"all"}));
  EXPECT_EQ((*rb)["got"], json({"all", "only-b"}));
}

// Window operations asked from a worker thread take effect on the GTK window.
TEST_F(Bridge, WindowOperationsFromAWorker) {
  auto w = test::open_page("w-ops", page(""));
  ASSERT_TRUE(w);
  std::thread([w] {
    EXPECT_TRUE(w->set_title("renamed \u067e"));
    EXPECT_EQ(w->title().value_or(""), "renamed \u067e");
    EXPECT_TRUE(w->set_decorations(false));
    bool decorated = true;
    EXPECT_TRUE(w->run([&](GtkWindow* g) { decorated = gtk_window_get_decorated(g); }));
    EXPECT_FALSE(decorated);
    EXPECT_TRUE(w->set_size({640, 480}));
    EXPECT_TRUE(w->center());
    int width = 0, height = 0;
    for (int i = 0; i < 100 && width != 640; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)w->run([&](GtkWindow* g) { gtk_window_get_size(g, &width, &height); });
    }
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(w->maximize());
    bool maximized = false;
    for (int i = 0; i < 100 && !maximized; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      maximized = w->is_maximized().value_or(false);
    }
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(w->set_fullscreen(true));
    EXPECT_TRUE(w->set_fullscreen(false));
    EXPECT_TRUE(w->unmaximize());
    EXPECT_TRUE(w->show());
    EXPECT_TRUE(w->focus());
    auto url = w->webview()->url();
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "https://app.velmo.ir/test");
    EXPECT_TRUE(w->close());
  }).join();
  for (int i = 0; i < 100 && !w->is_closed(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(w->is_closed());
  EXPECT_EQ(test::app().window("w-ops"), nullptr);
  auto st = w->set_title("x");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "window `w-ops` is closed");
  EXPECT_FALSE(w->webview()->url());
}

// Centring right after un-maximising and resizing uses the new size, not the maximised one.
TEST_F(Bridge, CentreAfterResizeOfAMaximisedWindow) {
  auto w = test::open_page("w-centre", page(""));
  ASSERT_TRUE(w);
  auto maximized = [&] { return w->is_maximized().value_or(false); };
  ASSERT_TRUE(w->maximize());
  for (int i = 0; i < 100 && !maximized(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(maximized());
  std::thread([w] {
    EXPECT_TRUE(w->unmaximize());
    EXPECT_TRUE(w->set_size({600, 400}));
    EXPECT_TRUE(w->center());
  }).join();
  GdkRectangle frame{}, area{};
  int width = 0;
  for (int i = 0; i < 150; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)w->run([&](GtkWindow* g) {
      int h = 0;
      gtk_window_get_size(g, &width, &h);
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(g)), &frame);
      GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(g));
      gdk_monitor_get_workarea(
          gdk_display_get_monitor_at_window(d, gtk_widget_get_window(GTK_WIDGET(g))), &area);
    });
    if (width == 600 && std::abs(frame.x + frame.width / 2 - (area.x + area.width / 2)) <= 2) break;
  }
  EXPECT_EQ(width, 600);
  EXPECT_NEAR(frame.x + frame.width / 2, area.x + area.width / 2, 2);
  EXPECT_NEAR(frame.y + frame.height / 2, area.y + area.height / 2, 30);
}

TEST_F(Bridge, LabelsAreUniqueAndFoundByLabel) {
  auto w = test::open_page("w-one", page(""));
  ASSERT_TRUE(w);
  EXPECT_EQ(test::app().window("w-one"), w);
  int icon_width = 0;
  ASSERT_TRUE(w->run([&](GtkWindow* g) {
    if (GdkPixbuf* icon = gtk_window_get_icon(g)) icon_width = gdk_pixbuf_get_width(icon);
  }));
  EXPECT_EQ(icon_width, 32);  // the context's default window icon
  host::WindowAttributes again;
  again.label = "w-one";
  auto second = test::app().create_window(again);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "a window labelled `w-one` already exists");
  host::WindowAttributes bad;
  bad.label = "bad label";
  EXPECT_FALSE(test::app().create_window(bad));
}

// Focus listeners hear focus gained and lost.
TEST_F(Bridge, FocusListener) {
  auto a = test::open_page("w-f1", page(""));
  auto b = test::open_page("w-f2", page(""));
  ASSERT_TRUE(a && b);
  std::atomic<int> gained{0}, lost{0};
  ASSERT_TRUE(a->on_event([&](const host::WindowEvent& e) {
    if (e.kind == host::WindowEventKind::Focused) ++gained;
    if (e.kind == host::WindowEventKind::Unfocused) ++lost;
  }));
  for (int i = 0; i < 100 && gained == 0; ++i) {
    (void)a->focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_GT(gained.load(), 0);
  for (int i = 0; i < 100 && lost == 0; ++i) {
    (void)b->focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_GT(lost.load(), 0);
}

// The library's drag region: a double click on a marked element toggles maximisation; a press
// asks for start_dragging, which this table does not admit (the window stays as it is).
TEST_F(Bridge, DragRegionDoubleClickTogglesMaximise) {
  auto w = test::open_page("w-drag", page(R"(
    var bar = document.createElement('div');
    bar.setAttribute('data-host-drag-region', '');
    var inner = document.createElement('span');
    bar.appendChild(inner);
    document.body.appendChild(bar);
    window.press = function (clicks) {
      inner.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, detail: clicks}));
    };
    report({tag: 'drag-ready'});
  )"));
  ASSERT_TRUE(recorder().wait_report("drag-ready"));
  auto press = [&](int clicks) {
    std::string script = "window.press(" + std::to_string(clicks) + ")";
    ASSERT_TRUE(w->webview()->run([&](WebKitWebView* v) {
      webkit_web_view_evaluate_javascript(v, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    }));
  };
  auto wait_maximized = [&](bool want) {
    for (int i = 0; i < 150; ++i) {
      if (w->is_maximized().value_or(!want) == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(wait_maximized(false));
  press(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(w->is_maximized().value_or(true));
  press(2);
  EXPECT_TRUE(wait_maximized(true));
  press(2);
  EXPECT_TRUE(wait_maximized(false));
}

// The app-local origin serves the embedded page (decoded), which is local and may invoke;
// any other path is a 404.
TEST_F(Bridge, AppLocalPagesServedOthers404) {
  host::WindowAttributes attrs;
  attrs.label = "main";
  attrs.url = host::WebviewUrl::app_page("index.html");
  ASSERT_TRUE(test::app().create_window(attrs));
  auto local = recorder().wait_report("local");
  ASSERT_TRUE(local);
  EXPECT_EQ((*local)["title"], "local");
  EXPECT_EQ((*local)["origin"], "app://localhost");
  auto missing = recorder().wait_report("missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing)["status"], 404);
}

// Clearing website data from a worker waits for the engine; a navigation asked afterwards lands.
TEST_F(Bridge, ClearDataThenNavigate) {
  auto w = test::open_page("w-nav", page(""));
  ASSERT_TRUE(w);
  std::thread([w] {
    EXPECT_TRUE(w->webview()->clear_all_browsing_data());
    EXPECT_TRUE(w->webview()->navigate(*velmo::url::parse("app://localhost/index.html")));
  }).join();
  std::string url;
  for (int i = 0; i < 100 && url != "app://localhost/index.html"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    url = w->webview()->url().value_or("");
  }
  EXPECT_EQ(url, "app://localhost/index.html");
}

// What a continuation form hands on, and on which thread, for the test thread to wait for. Shared
// with the continuation, which may still come after a failed expectation.
struct Resumed : std::enable_shared_from_this<Resumed> {
  std::mutex m;
  std::condition_variable cv;
  std::optional<vx::Status> outcome;
  bool on_main = false;

  host::WebView::Then then() {
    return [self = shared_from_this()](vx::Status st) {
      std::lock_guard lock(self->m);
      self->on_main = host::on_main_thread();
      self->outcome = std::move(st);
      self->cv.notify_all();
    };
  }
  bool wait() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(15), [&] { return outcome.has_value(); });
  }
};

// The continuation forms return at once, even while the main thread is busy, and resume off the
// main thread once the engine has finished; a navigation asked from there lands. A form that
// waited would sit here until the main thread is free again.
TEST_F(Bridge, ContinuationFormsNeverWait) {
  auto w = test::open_page("w-then", page(""));
  ASSERT_TRUE(w);
  auto busy_until = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = busy_until->get_future().share();
  ASSERT_TRUE(host::post_to_main([released] { released.wait_for(std::chrono::seconds(10)); }));
  auto cleared = std::make_shared<Resumed>(), ran = std::make_shared<Resumed>();
  auto ran_on_main = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  w->webview()->clear_all_browsing_data(cleared->then());
  w->webview()->run([ran_on_main](WebKitWebView*) { *ran_on_main = host::on_main_thread(); },
                    ran->then());
  const auto returned_after = std::chrono::steady_clock::now() - start;
  busy_until->set_value();
  EXPECT_LT(returned_after, std::chrono::seconds(2));
  ASSERT_TRUE(cleared->wait());
  EXPECT_TRUE(*cleared->outcome);
  EXPECT_FALSE(cleared->on_main);
  ASSERT_TRUE(ran->wait());
  EXPECT_TRUE(*ran->outcome);
  EXPECT_FALSE(ran->on_main);
  EXPECT_TRUE(*ran_on_main);

  EXPECT_TRUE(w->webview()->navigate(*velmo::url::parse("app://localhost/index.html")));
  std::string url;
  for (int i = 0; i < 100 && url != "app://localhost/index.html"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    url = w->webview()->url().value_or("");
  }
  EXPECT_EQ(url, "app://localhost/index.html");

  // Once the web view has gone, `then` gets that failure.
  ASSERT_TRUE(w->close());
  for (int i = 0; i < 100 && !w->is_closed(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto gone = std::make_shared<Resumed>();
  w->webview()->clear_all_browsing_data(gone->then());
  ASSERT_TRUE(gone->wait());
  ASSERT_FALSE(*gone->outcome);
  EXPECT_EQ(gone->outcome->error(), "the web view of window `w-then` is closed");
}

}  // namespace
