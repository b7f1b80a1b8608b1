// Host web views: the WebKitWebView inside a host window. A web view's label is its window's label.
//
// Like Window, a WebView handle may be used from any thread; each operation runs on the main thread
// (waiting for it when called elsewhere) and reports failure as a value once the web view is gone.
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
  vx::Status navigate(const url::Url& u);
  // Clears every kind of website data (cookies, storage, caches) for all time. Called off the main
  // thread it waits until the clearing has finished; on the main thread it starts it and returns.
  vx::Status clear_all_browsing_data();
  // Runs `fn` with the WebKitWebView on the main thread and waits for it; `fn` must not keep it.
  vx::Status run(std::function<void(WebKitWebView*)> fn);

  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace host
