/*
 * Runs the gtest suite against a live host: main() keeps the host's loop on the main thread, while
 * the setup step starts the tests on a worker whose result becomes the exit code. Tests open pages
 * with open_page(), and scripts in those pages invoke commands that arrive in handle(). That logs
 * the command names and stores "report" payloads in the shared Recorder, where tests wait for them
 * by tag. app() may be used only after setup has filled g_app.
 */
#include "test_app.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <thread>

#include "host/runtime.h"

namespace test {

void Recorder::add_report(json report) {
  std::lock_guard lock(m_);
  reports_.push_back(std::move(report));
  // Waiters look for different tags, so waking just one could wake the wrong one.
  cv_.notify_all();
}

void Recorder::add_dispatch(std::string command) {
  std::lock_guard lock(m_);
  dispatched_.push_back(std::move(command));
}

// Returns the oldest report with this tag and removes it, so a second wait needs a second report;
// others stay queued. The check also runs before the first sleep, so a report that came earlier is
// found at once. On timeout the result is empty.
std::optional<json> Recorder::wait_report(const std::string& tag,
                                          std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  std::optional<json> found;
  cv_.wait_for(lock, timeout, [&] {
    for (auto it = reports_.begin(); it != reports_.end(); ++it) {
      // value() throws on JSON that is not an object, hence the check before it.
      if (it->is_object() && it->value("tag", "") == tag) {
        found = *it;
        reports_.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

// Hands out a copy, so the caller can read it without the lock while handle() goes on adding.
std::vector<std::string> Recorder::dispatched() const {
  std::lock_guard lock(m_);
  return dispatched_;
}

Recorder& recorder() {
  static Recorder r;
  return r;
}

namespace {

std::optional<host::App> g_app;

// Sends two reports: "local" with the title and origin the page sees, then "missing" with the
// status of a fetch for an asset that test_context() does not list.
const std::string kIndexPage =
    "<!doctype html><html><head><title>local</title></head><body>"
    "<script>window.__HOST__.core.invoke('report', {tag: 'local', title: document.title,"
    " origin: location.origin}).catch(function(){});"
    "fetch('app://localhost/missing.html').then(function(r){"
    " return window.__HOST__.core.invoke('report', {tag: 'missing', status: r.status}); });"
    "</script></body></html>\n";

std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // In and out value: the capacity going in, the compressed length coming back, to which the
  // buffer is then cut.
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

// Without a pattern the entry keeps its default origin context; with one it is for remote pages
// that match. A pattern that does not compile aborts the run.
host::AccessEntry entry(std::optional<std::string> remote) {
  host::AccessEntry e;
  if (remote) {
    e.context.kind = host::OriginContext::Kind::Remote;
    auto pattern = host::compile_remote_pattern(*remote);
    if (!pattern) {
      std::fprintf(stderr, "bad pattern %s: %s\n", remote->c_str(), pattern.error().c_str());
      std::abort();
    }
    e.context.remote = std::move(*pattern);
  }
  // Windows opened by tests need a label that fits one of these, such as "main" or "w-1", to come
  // under the entry.
  for (const char* w : {"main", "w-*"}) e.windows.push_back(*host::compile_label_pattern(w));
  return e;
}

host::Context test_context() {
  // Both buffers are static, so they stay valid after the return whether or not the context copies
  // them. The icon holds 32 * 32 * 4 = 4096 bytes, four per pixel.
  static const auto index = brotli(kIndexPage);
  static const std::vector<std::uint8_t> icon(32 * 32 * 4, 0x80);
  host::Context ctx;
  ctx.config.product_name = "host-test";
  ctx.config.version = "1.0.0";
  ctx.config.identifier = "org.example.hosttest";
  ctx.assets = {{"/index.html", index}};
  ctx.default_window_icon = {32, 32, icon};
  ctx.page_api_scripts = {host::global_api_script()};
  ctx.access.app_acl_defined = true;
  std::vector<host::AccessEntry> entries;
  entries.push_back(entry(std::nullopt));
  entries.push_back(entry("https://app.velmo.ir"));
  // A new command in handle() needs its key here as well. "nope" and "missing_cmd" are listed
  // though handle() has no branch for them and returns false.
  for (const char* key :
       {"echo", "echo_async", "fail", "report", "silent", "probe", "leave", "plugin:event|listen",
        "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to", "plugin:window|title",
        "plugin:window|internal_toggle_maximize", "nope", "missing_cmd", "relay_race"}) {
    ctx.access.allowed_commands[key] = entries;
  }
  return ctx;
}

// The application's handler for the tests' own commands.
bool handle(host::Request&& r, host::App&) {
  // Logged before any branch, so unanswered and unknown commands show up in dispatched() too, and
  // before r can be moved away.
  recorder().add_dispatch(r.command);
  if (r.command == "report") {
    if (const auto* j = r.payload.json()) recorder().add_report(*j);
    r.answer.resolve(nullptr);
    return true;
  }
  if (r.command == "echo" || r.command == "probe") {
    if (const auto* bytes = r.payload.bytes()) {
      // Bytes come back as a JSON object, for example bytes 1 and 2 as {"raw": [1, 2]}; a JSON
      // payload is returned unchanged.
      r.answer.resolve(json{{"raw", *bytes}});
    } else {
      r.answer.resolve(*r.payload.json());
    }
    return true;
  }
  if (r.command == "echo_async") {
    // The request moves into the task because the answer is given after handle() has returned.
    host::runtime().spawn([r = std::move(r)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      r.answer.resolve(json{{"async", *r.payload.json()}});
    });
    return true;
  }
  if (r.command == "fail") {
    const auto* j = r.payload.json();
    // A payload of {"text": "no"} rejects with "no"; one without that key rejects with "failed".
    r.answer.reject(j && j->contains("text") ? (*j)["text"].get<std::string>() : "failed");
    return true;
  }
  if (r.command == "leave") {  // sends the calling page away, then answers once it is gone
    host::runtime().spawn([r = std::move(r)]() mutable {
      if (auto u = velmo::url::parse("app://localhost/index.html"); u && r.caller.webview) {
        (void)r.caller.webview->navigate(*u);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      r.answer.resolve(true);
    });
    return true;
  }
  if (r.command == "silent") {  // takes the request and drops it unanswered
    // The move makes the request die at the end of this block; r is only a reference, so otherwise
    // it would live on with the caller.
    host::Request dropped = std::move(r);
    return true;
  }
  return false;
}

}  // namespace

host::App& app() {
  return *g_app;
}

// Starts on a blank page, then loads the HTML with base as its address, so a test can pick the
// page's origin without a server. The load goes on after the return; wait for a report to know
// that the script ran. Null means the window could not be created.
std::shared_ptr<host::Window> open_page(const std::string& label, const std::string& html,
                                        const std::string& base) {
  host::WindowAttributes attrs;
  attrs.label = label;
  attrs.title = label;
  attrs.url = host::WebviewUrl::external_url(*velmo::url::parse("about:blank"));
  auto window = app().create_window(std::move(attrs));
  if (!window) {
    ADD_FAILURE() << window.error();
    return nullptr;
  }
  auto st = (*window)->webview()->run(
      [&](WebKitWebView* v) { webkit_web_view_load_html(v, html.c_str(), base.c_str()); });
  EXPECT_TRUE(st) << st.error();
  return *window;
}

void close_all_windows() {
  for (auto& w : app().windows()) (void)w->close();
  // Waits at most 100 * 20 ms = 2 s, then returns even if windows are left.
  for (int i = 0; i < 100 && !app().windows().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
  }
  // The last argument 0 keeps a value already set in the environment.
  setenv("HOST_TEST_CONSOLE_TO_STDOUT", "1", 0);
  host::Builder builder;
  builder.invoke_handler(test::handle).setup([](host::App& app) -> vx::Status {
    // Must be set before the thread below starts, as the tests reach the host through app().
    test::g_app = app;
    // Keeps the loop alive between tests, when no window is open.
    g_application_hold(G_APPLICATION(g_application_get_default()));
    // RUN_ALL_TESTS blocks until the suite ends; run directly in setup, it would hold up the loop
    // that the pages need.
    std::thread([app]() mutable { app.exit(RUN_ALL_TESTS()); }).detach();
    return {};
  });
  auto app = builder.build(test::test_context());
  if (!app) {
    std::fprintf(stderr, "cannot build the host: %s\n", app.error().c_str());
    return 1;
  }
  app->run();
}
