// Host web views: current address, navigation, clearing website data, raw access, event delivery.
#include "host/webview.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app_impl.h"
#include "host/main_thread.h"
#include "host/runtime.h"
#include "live_handle.h"
#include "main_thread_detail.h"
#include "script_json.h"

namespace host {

WebView::WebView(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

const std::string& WebView::label() const {
  return impl_->label;
}
std::shared_ptr<Window> WebView::window() const {
  return impl_->window.lock();
}
bool WebView::is_closed() const {
  return impl_->closed.load();
}

namespace {

std::string gone_text(const std::string& label) {
  return "the web view of window `" + label + "` is closed";
}

template <class F>
auto with_view(WebView::Impl& wv, F op) {
  return detail::with_live_handle(wv.view, "host web-view operation", gone_text(wv.label), op);
}

struct ClearCall {
  std::shared_ptr<WebView::Impl> webview;
  std::function<void(vx::Status)> done;  // on the main thread, once the engine has finished
};

void on_cleared(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ClearCall> call(static_cast<ClearCall*>(data));
  GError* raw = nullptr;
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &raw);
  vx::glib::ErrorPtr error(raw);
  vx::Status outcome;
  if (error) {
    std::fprintf(stderr, "host: clearing website data failed: %s\n", error->message);
    outcome = vx::err(std::string("clearing website data failed: ") + error->message);
  }
  auto& wv = *call->webview;
  if (--wv.clears_in_flight == 0) {
    auto loads = std::move(wv.loads_after_clear);
    wv.loads_after_clear.clear();
    if (wv.view) {
      for (auto& uri : loads) webkit_web_view_load_uri(wv.view, uri.c_str());
    }
  }
  if (call->done) call->done(std::move(outcome));
}

// Starts the clearing on the main thread; `done` (may be empty) follows on the main thread.
void start_clear(const std::shared_ptr<WebView::Impl>& webview, WebKitWebView* view,
                 std::function<void(vx::Status)> done) {
  assert_main_thread("start_clear");
  auto* manager = webkit_web_view_get_website_data_manager(view);
  auto* call = new ClearCall{webview, std::move(done)};
  ++webview->clears_in_flight;
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, on_cleared, call);
}

// Hands `outcome` to `then` on a runtime worker.
void resume(WebView::Then then, vx::Status outcome) {
  runtime().spawn([then = std::move(then), outcome = std::move(outcome)]() mutable {
    then(std::move(outcome));
  });
}

// Queues `op(view, then)` for the main thread with the live WebKitWebView; when the web view is
// gone or the loop has ended, `then` gets that failure instead. `op` sees to `then` itself.
template <class Op>
void post_with_view(const std::shared_ptr<WebView::Impl>& webview, WebView::Then then, Op op) {
  vx::Status queued = post_to_main([webview, then, op = std::move(op)]() mutable {
    assert_main_thread("host web-view operation");
    if (!webview->view) return resume(std::move(then), vx::err(gone_text(webview->label)));
    op(webview->view, std::move(then));
  });
  if (!queued) resume(std::move(then), std::move(queued));
}

void on_shown_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<WebView::Impl*>(data)->committed_uri = uri ? uri : "";
}

bool same_origin(const std::string& a, const std::string& b) {
  if (a == b) return true;
  auto ua = velmo::url::parse(a);
  auto ub = velmo::url::parse(b);
  // Compared by parts: the serialised origin of a non-special scheme (app:) is always "null".
  return ua && ub && ua->scheme == ub->scheme && ua->host == ub->host && ua->port == ub->port;
}

}  // namespace

void track_shown_address(WebView::Impl& webview) {
  assert_main_thread("track_shown_address");
  // Disconnected with the view's other handlers when its window is destroyed.
  g_signal_connect(webview.view, "load-changed", G_CALLBACK(on_shown_load_changed), &webview);
}

std::string shown_address(const WebView::Impl& webview) {
  assert_main_thread("shown_address");
  const char* raw = webview.view ? webkit_web_view_get_uri(webview.view) : nullptr;
  std::string current = raw ? raw : "";
  if (webview.committed_uri.empty() || same_origin(current, webview.committed_uri)) return current;
  return webview.committed_uri;
}

vx::Result<std::string> WebView::url() {
  return with_view(*impl_, [this](WebKitWebView*) -> vx::Result<std::string> {
    std::string uri = shown_address(*impl_);
    if (uri.empty()) return vx::err("the web view of window `" + impl_->label + "` has no address");
    return uri;
  });
}

vx::Status WebView::navigate(const velmo::url::Url& u) {
  std::string href = u.href();
  return with_view(*impl_, [this, &href](WebKitWebView* v) {
    if (impl_->clears_in_flight > 0)
      impl_->loads_after_clear.push_back(href);
    else
      webkit_web_view_load_uri(v, href.c_str());
  });
}

vx::Status WebView::clear_all_browsing_data() {
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    vx::Status outcome;
  };
  auto wait = std::make_shared<Wait>();
  bool waiting = !on_main_thread();
  auto st = with_view(*impl_, [&](WebKitWebView* v) {
    std::function<void(vx::Status)> done;
    if (waiting) {
      done = [wait](vx::Status outcome) {
        std::lock_guard lock(wait->m);
        wait->done = true;
        wait->outcome = std::move(outcome);
        wait->cv.notify_all();
      };
    }
    start_clear(impl_, v, std::move(done));
  });
  if (!st || !waiting) return st;
  std::unique_lock lock(wait->m);
  while (!wait->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return wait->done; })) {
    if (detail::loop_ended()) return vx::err("the event loop has ended");
  }
  return wait->outcome;
}

vx::Status WebView::run(std::function<void(WebKitWebView*)> fn) {
  return with_view(*impl_, [&fn](WebKitWebView* v) { fn(v); });
}

void WebView::clear_all_browsing_data(Then then) {
  post_with_view(impl_, std::move(then), [webview = impl_](WebKitWebView* v, Then then) {
    start_clear(webview, v,
                [then = std::move(then)](vx::Status outcome) { resume(then, std::move(outcome)); });
  });
}

void WebView::run(std::function<void(WebKitWebView*)> fn, Then then) {
  post_with_view(impl_, std::move(then), [fn = std::move(fn)](WebKitWebView* v, Then then) {
    fn(v);
    resume(std::move(then), {});
  });
}

void deliver_event(WebView::Impl& wv, std::string_view event, const std::string& payload_script) {
  assert_main_thread("deliver_event");
  if (!wv.view) return;
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& [id, name] : wv.page_listeners) {
    if (name == event) ids.push_back(id);
  }
  if (ids.empty()) return;
  std::string script =
      "window.__HOST_EVENT__&&window.__HOST_EVENT__({\"event\":" + js_string_literal(event) +
      ",\"payload\":" + payload_script + ",\"handlers\":" + detail::to_script_json(ids) + "});";
  webkit_web_view_evaluate_javascript(wv.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace host
