// A real WebKitGTK window under the environment's Xvfb, loading the test platform over verified
// HTTPS by host name.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "control.h"
#include "glib/owned.h"

namespace {

// The href the page reports is compared with this whole string, and the request log with its host,
// path and query written out again, so a change here needs the same change in the checks below.
constexpr char kPanel[] = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18";

// One window with one web view; load() runs the main loop until the load ends or 30 s pass.
class Browser {
 public:
  // The signal handlers get this object's address as their user data, so it must stay where it was
  // built; that is why copying is deleted.
  Browser() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 800);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), this);
    gtk_widget_show_all(window_);
  }
  // Destroying the top-level window takes the web view inside it along.
  ~Browser() { gtk_widget_destroy(window_); }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // True when the load finished within the time limit.
  bool load(const char* url) {
    vx::glib::CPtr<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
    // Set only while load() runs. The handler needs it to end the right loop, and it is cleared
    // before the loop itself is freed.
    loop_ = loop.get();
    // Quits the same loop as a finished load does, so a page that hangs ends the wait with
    // finished_ still false.
    vx::glib::SourceId timer(g_timeout_add_seconds(
        30,
        +[](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_));
    webkit_web_view_load_uri(view_, url);
    g_main_loop_run(loop_);
    if (!finished_) timer.release();  // the time limit ended its own source
    loop_ = nullptr;
    return finished_;
  }

  // Lets the window paint for a moment.
  void settle(guint ms) {
    vx::glib::CPtr<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
    // Only this timer quits the loop, so its source has removed itself by the time the loop
    // returns and the id need not be kept. Page and drawing events are handled meanwhile.
    g_timeout_add(
        ms,
        +[](gpointer l) {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop.get());
    g_main_loop_run(loop.get());
  }

  // Filled in by the signal handlers during a load and left in place for the test to read
  // afterwards.
  bool tls_failed = false;
  std::string failed_uri;
  std::string error;

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* b = static_cast<Browser*>(self);
    // A finish that arrives outside load(), for example during settle(), finds no loop and is
    // ignored.
    if (event == WEBKIT_LOAD_FINISHED && b->loop_) {
      b->finished_ = true;
      g_main_loop_quit(b->loop_);
    }
  }
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* e,
                                 gpointer self) {
    auto* b = static_cast<Browser*>(self);
    b->failed_uri = uri;
    b->error = e ? e->message : "";
    // FALSE leaves the error to WebKit, which still reports the load as finished. load() can
    // therefore return true after a failure, and a test has to look at failed_uri as well.
    return FALSE;
  }
  static gboolean on_tls_error(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                               gpointer self) {
    auto* b = static_cast<Browser*>(self);
    b->tls_failed = true;
    b->failed_uri = uri;
    return FALSE;  // WebKit then shows its own error page and finishes the load
  }

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool finished_ = false;
};

// Returns what the line wrote to standard output. The exit status is dropped, and if the shell
// cannot be started the result is an empty string.
std::string shell_output(const std::string& line) {
  gchar* out = nullptr;
  const gchar* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
               nullptr, nullptr, nullptr);
  vx::glib::CharPtr owned(out);
  return out ? out : "";
}

TEST(WebView, LoadsThePanelOverVerifiedHttpsAndPaints) {
  ASSERT_TRUE(smoke::control_post("reset", "{}"));
  // A page that paints a red block and reports from script, so the test sees that the page's
  // script really ran in this window.
  ASSERT_TRUE(smoke::control_post(
      "scenario",
      R"j({"path": "/app/pelarinth", "body": "<div style='background:#c00;height:600px'></div>",)j"
      R"j( "script": "__report({type: 'script', ua: navigator.userAgent})"})j"));
  // Created after the scenario is posted, so that the load below is served the page described
  // there.
  Browser b;
  ASSERT_TRUE(b.load(kPanel)) << b.error;
  EXPECT_FALSE(b.tls_failed) << b.failed_uri;
  EXPECT_EQ(b.failed_uri, "") << b.error;

  nlohmann::json reports = nlohmann::json::object();
  // Waits at most 50 rounds of 100 ms, about 5 s, for two reports. A failed control_get gives an
  // empty object, which counts as zero reports and just leads to another round.
  for (int i = 0; i < 50 && reports.value("reports", nlohmann::json::array()).size() < 2; ++i) {
    b.settle(100);
    reports = smoke::control_get("reports");
  }
  bool ran = false, loaded = false;
  // The two reports may come in either order, so the whole list is scanned and each flag keeps any
  // hit.
  for (const auto& r : reports.value("reports", nlohmann::json::array())) {
    ran |= r["data"].value("type", "") == "script";
    loaded |= r["data"].value("type", "") == "load" && r["data"].value("href", "") == kPanel;
  }
  EXPECT_TRUE(ran) << reports.dump();
  EXPECT_TRUE(loaded) << reports.dump();

  nlohmann::json log = smoke::control_get("requests");
  bool seen = false;
  for (const auto& e : log.value("requests", nlohmann::json::array()))
    seen |= e.value("scheme", "") == "https" && e.value("host", "") == "app.velmo.ir" &&
            e.value("path", "") == "/app/pelarinth" &&
            e.value("query", "") == "standalone=1&sv=1.0.0.18";
  EXPECT_TRUE(seen) << log.dump();

  const char* artifacts = std::getenv("VELMO_TESTENV_ARTIFACTS");
  // Must stop the test here, because building a std::string from a null pointer is undefined.
  ASSERT_NE(artifacts, nullptr);
  std::string png = std::string(artifacts) + "/webview.png";
  // The first frame may reach the screen a little after load-finished.
  std::string pixel;
  // Captures the whole root window and reads the point 640,400, the middle of a 1280x800 window
  // placed at the screen's origin. The block is 600 px high, so it covers row 400, and #c00 means
  // #cc0000, where hex cc is 204.
  for (int i = 0; i < 50 && pixel != "srgb(204,0,0)"; ++i) {
    b.settle(100);
    shell_output("xwd -root -silent | /usr/bin/convert xwd:- '" + png + "'");
    pixel = shell_output("/usr/bin/convert '" + png + "' -format '%[pixel:p{640,400}]' info:");
  }
  EXPECT_EQ(pixel, "srgb(204,0,0)");
}

TEST(WebView, RogueCertificateFailsTls) {
  ASSERT_TRUE(smoke::control_post("reset", "{}"));
  Browser b;
  // The result is not checked, since a refused certificate can still end in a finished load of the
  // error page; the flag set by the handler decides.
  b.load("https://rogue.example/");
  EXPECT_TRUE(b.tls_failed);
  EXPECT_EQ(b.failed_uri, "https://rogue.example/");
  nlohmann::json log = smoke::control_get("requests");
  // The handshake comes before any HTTP request, so a refused certificate must leave the request
  // log empty.
  EXPECT_TRUE(log.value("requests", nlohmann::json::array()).empty()) << log.dump();
  nlohmann::json tls = smoke::control_get("tls-errors");
  // Asks for at least one entry, not exactly one, so repeated handshakes by the browser do not
  // fail the test.
  ASSERT_FALSE(tls.value("tls_errors", nlohmann::json::array()).empty());
  EXPECT_EQ(tls["tls_errors"][0].value("server_name", ""), "rogue.example");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init_check(&argc, &argv);  // only the web-view tests need the display
  // Runs after GTK has taken its own options out of argv; GoogleTest then removes the ones it
  // knows.
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
