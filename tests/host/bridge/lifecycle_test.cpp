// The host's life cycle, each case in a child process of this binary: setup failure, exit codes
// asked from a worker, the loop ending with the last window, GTK that cannot start.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>

#include "glib/owned.h"
#include "host/app.h"

namespace {

// Path that spawn() runs again as the child. main() sets it before any test starts.
const char* g_self = nullptr;

host::Context small_context() {
  host::Context ctx;
  ctx.config.product_name = "host-lifecycle";
  // The app-id mode compares GTK's application id with this exact string, so the two must change
  // together.
  ctx.config.identifier = "org.example.lifecycle";
  return ctx;
}

host::WindowAttributes blank(const char* label) {
  host::WindowAttributes a;
  a.label = label;
  a.url = host::WebviewUrl::external_url(*velmo::url::parse("about:blank"));
  return a;
}

// The child side: builds and runs a host as `mode` asks.
[[noreturn]] void run_child(const std::string& mode) {
  host::Builder builder;
  int setup_calls = 0;
  builder.setup([mode, &setup_calls](host::App& app) -> vx::Status {
    ++setup_calls;
    // An error returned here must end the child by SIGABRT, with this text on stderr for the
    // parent to find.
    if (mode == "setup-fails") return vx::err("cannot build the main window");
    auto w = app.create_window(blank("main"));
    if (!w) return vx::err(w.error());
    if (mode == "app-id" || mode == "no-app-id") {
      // Only an application with an id has a reason to be on the session bus; without one,
      // registering there cost a synchronous start of the desktop portal before the first window.
      GApplication* gapp = g_application_get_default();
      const char* id = g_application_get_application_id(gapp);
      const bool with_id = mode == "app-id";
      const bool on_bus = g_application_get_dbus_connection(gapp) != nullptr;
      // Exits with 3 when both the id and the bus state fit the mode, else 4. In no-app-id a null
      // id becomes "", which equals the expected "", and on_bus false equals with_id false, giving
      // 3. A plain end of the loop gives 0, so it cannot pass for a match.
      app.exit(std::string(id ? id : "") == (with_id ? "org.example.lifecycle" : "") &&
                       on_bus == with_id
                   ? 3
                   : 4);
    } else if (mode == "exit-from-worker") {
      // The delay lets setup return first, so that the exit request comes from another thread
      // while the loop runs.
      std::thread([app]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        app.exit(7);
      }).detach();
    } else if (mode == "last-window") {
      std::thread([w = *w, &setup_calls] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Closes the window only if setup ran exactly once; a repeated setup would leave it open,
        // and the loop would not end.
        if (setup_calls == 1) (void)w->close();
      }).detach();
    }
    return {};
  });
  host::Context ctx = small_context();
  ctx.config.gtk_app_id_from_identifier = mode == "app-id";
  auto app = builder.build(std::move(ctx));
  if (!app) {
    std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
    // 90 keeps a failed build apart from the codes the modes use: 0, 3, 4 and 7.
    std::exit(90);
  }
  app->run();
}

// wait_status is the raw wait status, not the exit code: on Linux an exit with 7 is stored as
// 1792. Read it through the WIF and WEXITSTATUS macros.
struct Outcome {
  int wait_status = 0;
  std::string err;
};

// Runs this binary again in the given mode and blocks until it ends. Stdout is captured too, but
// only stderr is handed back.
Outcome spawn(const char* mode, bool with_display = true) {
  gchar* argv[] = {const_cast<char*>(g_self), const_cast<char*>("--child"), const_cast<char*>(mode),
                   nullptr};
  vx::glib::CPtr<gchar*, g_strfreev> envp(g_get_environ());
  // g_environ_unsetenv consumes the array and returns the one to use, so release() must give up
  // ownership first or the array would be freed twice.
  if (!with_display) envp.reset(g_environ_unsetenv(envp.release(), "DISPLAY"));
  // Removed in every case: otherwise GTK could still reach a Wayland display when DISPLAY is gone.
  envp.reset(g_environ_unsetenv(envp.release(), "WAYLAND_DISPLAY"));
  gchar* out = nullptr;
  gchar* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  bool ok = g_spawn_sync(nullptr, argv, envp.get(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                         &status, &error);
  // These take over the buffers before anything can return; the raw pointers stay readable below
  // until the function ends.
  vx::glib::CharPtr owned_out(out), owned_err(err);
  vx::glib::ErrorPtr owned_error(error);
  EXPECT_TRUE(ok) << (error ? error->message : "");
  return Outcome{status, err ? err : ""};
}

TEST(LifeCycle, FailingSetupStepEndsWithTheSetupReport) {
  auto o = spawn("setup-fails");
  EXPECT_TRUE(WIFSIGNALED(o.wait_status) && WTERMSIG(o.wait_status) == SIGABRT) << o.err;
  EXPECT_NE(o.err.find("host: the setup step failed: cannot build the main window"),
            std::string::npos)
      << o.err;
}

TEST(LifeCycle, ExitFromAWorkerEndsTheProcessWithItsCode) {
  auto o = spawn("exit-from-worker");
  // Has to be an ASSERT, as WEXITSTATUS means nothing for a child killed by a signal.
  ASSERT_TRUE(WIFEXITED(o.wait_status)) << o.err;
  EXPECT_EQ(WEXITSTATUS(o.wait_status), 7);
}

TEST(LifeCycle, LoopEndsWithTheLastWindowAndStatusZero) {
  auto o = spawn("last-window");
  ASSERT_TRUE(WIFEXITED(o.wait_status)) << o.err;
  EXPECT_EQ(WEXITSTATUS(o.wait_status), 0);
}

TEST(LifeCycle, GtkApplicationIdAndSessionBusOnlyWhenTheContextAsks) {
  for (const char* mode : {"app-id", "no-app-id"}) {
    SCOPED_TRACE(mode);
    auto o = spawn(mode);
    ASSERT_TRUE(WIFEXITED(o.wait_status)) << o.err;
    EXPECT_EQ(WEXITSTATUS(o.wait_status), 3);
  }
}

TEST(LifeCycle, NoDisplayIsReportedByTheHost) {
  auto o = spawn("exit-from-worker", /*with_display=*/false);
  EXPECT_TRUE(WIFSIGNALED(o.wait_status) && WTERMSIG(o.wait_status) == SIGABRT) << o.err;
  EXPECT_NE(o.err.find("host: failed to initialise GTK"), std::string::npos) << o.err;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the gtest setup, so a child runs the host and never the tests. The count of 3
  // matches the argv that spawn() builds.
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) run_child(argv[2]);
  // The link gives an absolute path, whereas argv[0] may be relative; argv[0] is the fallback when
  // the link cannot be read.
  vx::glib::CharPtr link(g_file_read_link("/proc/self/exe", nullptr));
  static std::string self = link ? link.get() : argv[0];
  g_self = self.c_str();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
