#include "main/window/commands.h"

#include "host/args.h"
#include "main/commands/answer.h"
#include "main/app/constants.h"
#include "main/page/script.h"
#include "main/window/open.h"
#include "main/window/plan.h"

namespace velmo::window {

namespace {

vx::Status perform(host::Window& window, const Step& step) {
  switch (step.op) {
    case Op::FullscreenOff:
      return window.set_fullscreen(false);
    case Op::Unmaximize:
      return window.unmaximize();
    case Op::SetSize:
      return window.set_size({step.size.width, step.size.height});
    case Op::Center:
      return window.center();
    case Op::Close:
      return window.close();
    case Op::Show:
      return window.show();
    case Op::Focus:
      return window.focus();
    case Op::DecorationsOn:
      return window.set_decorations(true);
    case Op::DecorationsOff:
      return window.set_decorations(false);
    case Op::Maximize:
      return window.maximize();
    case Op::FullscreenOn:
      return window.set_fullscreen(true);
  }
  return vx::err("velmo_window_ctl: unknown op");
}

// Shows and focuses the open window labelled `label`, as it is (its page, size and title stay);
// false when there is none.
bool bring_to_front(host::App& app, const std::string& label) {
  auto existing = app.window(label);
  if (!existing || existing->is_closed()) return false;
  (void)existing->show();
  (void)existing->focus();
  return true;
}

}  // namespace

void window_ctl_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto window = in.take(commands::calling_window(request));
  auto op = in.required_string("op");
  auto width = in.optional_number("width");
  auto height = in.optional_number("height");
  if (!in) return request.answer.reject(in.error());

  const auto plan = plan_window_ctl(op, width, height);
  if (!plan) return request.answer.reject("velmo_window_ctl: unknown op");
  host::answer_with(request.answer,
                    run_plan(*plan, [&](const Step& step) { return perform(*window, step); }));
}

void open_window_command(host::Request& request, host::App& app) {
  host::args::Reader in(request);
  auto url = in.required_string("url");
  auto width = in.optional_number("width");
  auto height = in.optional_number("height");
  auto label = in.optional_string("label");
  auto title = in.optional_string("title");
  auto address = in.read([&] { return admit_window_address(url, app::BUILTIN_PANEL_URL); });
  if (!in) return request.answer.reject(in.error());
  const std::string name = sanitise_window_label(label);

  if (bring_to_front(app, name)) return request.answer.resolve(nullptr);

  const auto size = clamp_size(width, height, kNewWindowBounds);
  host::WindowAttributes attributes;
  attributes.label = name;
  attributes.url = host::WebviewUrl::external_url(std::move(address));
  attributes.title = window_title_or_default(title);
  attributes.inner_size = {size.width, size.height};
  // The built-in panel address, whichever address the main window started on.
  attributes.page_scripts = {page::further_window_page_script()};
  auto window = app.create_window(std::move(attributes));
  if (!window) {
    // Calls run as tasks side by side: another call for this label may have built its window
    // since the look-up above. That window is the one this call asked for.
    if (bring_to_front(app, name)) return request.answer.resolve(nullptr);
    return request.answer.reject(window.error());
  }
  (void)(*window)->focus();
  request.answer.resolve(nullptr);
}

}  // namespace velmo::window
