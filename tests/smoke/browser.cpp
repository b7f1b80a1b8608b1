// A minimal web browser for the harness's own test: one window on the address in argv[1]. It
// prints "load-finished URI", "tls-error URI" and "load-failed URI: MESSAGE" lines to standard
// error and quits on SIGTERM (or, with --ignore-term, ignores it, to test the harness's SIGKILL).
// --maximize asks the window manager to maximise the window; --size WxH sets its default size
// (1024x700 otherwise).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED)
    std::fprintf(stderr, "load-finished %s\n", webkit_web_view_get_uri(view));
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* e, gpointer) {
  std::fprintf(stderr, "load-failed %s: %s\n", uri, e ? e->message : "");
  return FALSE;
}

gboolean on_tls_error(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                      gpointer) {
  std::fprintf(stderr, "tls-error %s\n", uri);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  bool ignore_term = false, maximize = false;
  int width = 1024, height = 700;
  for (int i = 2; i < argc; ++i) {
    ignore_term |= std::strcmp(argv[i], "--ignore-term") == 0;
    maximize |= std::strcmp(argv[i], "--maximize") == 0;
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
      width = 1024, height = 700;
    }
  }
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: velmo_smoke_browser URL [--ignore-term] (needs a display)\n");
    return 2;
  }
  setvbuf(stderr, nullptr, _IOLBF, 0);
  if (ignore_term)
    signal(SIGTERM, SIG_IGN);
  else
    g_unix_signal_add(
        SIGTERM,
        +[](gpointer) {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "smoke browser");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), nullptr);
  webkit_web_view_load_uri(view, argv[1]);
  if (maximize) gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_main();
  std::fprintf(stderr, "quit\n");
  return 0;
}
