/*
 * Finds the window or web view a request is about, or an error text. The lookups and only_own()
 * take the label from target_label(), so they agree on the target. only_own() compares labels
 * without looking a window up, so a command can call it before fetching its target.
 */
#include "group_target.h"

#include "host/args.h"

namespace host::detail {
namespace {

vx::Result<std::string> target_label(const Request& r) {
  auto label = args::optional_string(r, "label");
  // A label that cannot be read is an error and does not fall back to the caller's window.
  if (!label) return vx::err(std::move(label).error());
  return label->value_or(r.caller.window_label);
}

}  // namespace

vx::Result<std::shared_ptr<Window>> target_window(const Request& r, App& app) {
  auto label = target_label(r);
  if (!label) return vx::err(std::move(label).error());
  auto w = app.window(*label);
  if (!w) return vx::err("window `" + *label + "` not found");
  return w;
}

vx::Result<std::shared_ptr<WebView>> target_webview(const Request& r, App& app) {
  auto w = target_window(r, app);
  if (!w) return vx::err(std::move(w).error());
  auto v = (*w)->webview();
  if (!v) return vx::err("web view `" + (*w)->label() + "` not found");
  return v;
}

vx::Status only_own(const Request& r) {
  auto label = target_label(r);
  if (!label) return vx::err(std::move(label).error());
  if (*label != r.caller.window_label) {
    return vx::err("command " + r.command + " may act on the calling window only, not on `" +
                   *label + "`");
  }
  return vx::Ok{};
}

}  // namespace host::detail
