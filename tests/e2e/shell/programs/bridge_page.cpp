// Loads a page in a bare WebKitGTK window with the shell's desktop page script and, in front of
// it, a page-side stand-in for the host's invoke function (window.__HOST__.core.invoke) that
// records every call in window.__stubCalls and answers as window.__stubConfig says:
//   available: true | false | "reject" | "throw" | "null" | "delay" (tts_available's answer)
//   delay: milliseconds for "delay"; reject_others: reject every other command.
//
//   bridge_page URL [--no-invoke] [--twice]
// --no-invoke leaves the stand-in out (no host function at all); --twice injects the desktop page
// script twice, as a page that loads it again would.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "glib/owned.h"
#include "main/app/constants.h"
#include "main/page/desktop_init_script.h"
#include "main/page/script.h"

namespace {

constexpr const char kInvokeStub[] = R"js(
(function () {
  var calls = [];
  window.__stubCalls = calls;
  function invoke(cmd, args) {
    calls.push({cmd: cmd, args: JSON.parse(JSON.stringify(args))});
    var cfg = window.__stubConfig || {};
    if (cmd === "tts_available") {
      var mode = "available" in cfg ? cfg.available : true;
      if (mode === "throw") throw new Error("stub throws");
      if (mode === "null") return null;
      if (mode === "reject") return Promise.reject("stub rejects");
      if (mode === "delay") {
        return new Promise(function (resolve) { setTimeout(function () { resolve(true); }, cfg.delay || 300); });
      }
      return Promise.resolve(mode);
    }
    if (cfg.reject_others) return Promise.reject("stub rejects " + cmd);
    return Promise.resolve(null);
  }
  window.__HOST__ = {core: {invoke: invoke}};
})();
)js";

void add_script(WebKitUserContentManager* ucm, const std::string& source) {
  vx::glib::CPtr<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(ucm, script.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bridge_page URL [--no-invoke] [--twice]\n");
    return 2;
  }
  bool with_invoke = true, twice = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-invoke") == 0) with_invoke = false;
    if (std::strcmp(argv[i], "--twice") == 0) twice = true;
  }
  gtk_init(&argc, &argv);

  auto ucm = vx::glib::Obj<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (with_invoke) add_script(ucm.get(), kInvokeStub);
  add_script(ucm.get(), velmo::page::main_window_page_script(velmo::app::BUILTIN_PANEL_URL, "fa"));
  if (twice) add_script(ucm.get(), std::string(velmo::page::DESKTOP_INIT_SCRIPT));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm.get());
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
