// Host web views: the WebKitWebView inside a host window. A web view's label is its window's label.
//
// Like Window, a WebView handle may be used from any thread; each operation runs on the main thread
// (waiting for it when called elsewhere) and reports failure as a value once the web view is gone.
// Async tasks use the continuation forms instead, which never wait: they start the operation on
// the main thread and return at once, and `then` gets its outcome later on a worker thread of
// host::runtime(), so that no worker is held while the main thread and the engine do their part.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "url/url.h"

typedef struct _WebKitWebView WebKitWebView;

namespace host {

class Window;

class WebView {
 public:
  struct Impl;
  explicit WebView(std::shared_ptr<Impl> impl);

  const std::string& label() const;
  // The window that holds this web view; nullptr once it has gone.
  std::shared_ptr<Window> window() const;
  bool is_closed() const;

  // The web view's current address: that of the document it shows, as text. While a load to
  // another origin has started but not committed, this is still the shown document's address.
  vx::Result<std::string> url();
  // Loads `u` in the top frame. When a clearing of website data is still under way, the load
  // starts after it has finished.
  vx::Status navigate(const velmo::url::Url& u);
  // Clears every kind of website data (cookies, storage, caches) for all time. Called off the main
  // thread it waits until the clearing has finished; on the main thread it starts it and returns.
  vx::Status clear_all_browsing_data();
  // Runs `fn` with the WebKitWebView on the main thread and waits for it; `fn` must not keep it.
  vx::Status run(std::function<void(WebKitWebView*)> fn);

  // The outcome of a continuation form, handed to `then` on a runtime worker.
  using Then = std::function<void(vx::Status)>;
  // Clears every kind of website data for all time; `then` follows once the clearing has finished.
  void clear_all_browsing_data(Then then);
  // Runs `fn` with the WebKitWebView on the main thread; `then` follows once it has returned.
  void run(std::function<void(WebKitWebView*)> fn, Then then);

  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace host
