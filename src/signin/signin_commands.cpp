#include "signin/signin_commands.h"

#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/args.h"
#include "host/runtime.h"
#include "host/webview.h"
#include "main/commands/answer.h"
#include "main/app/constants.h"
#include "main/commands/own_page_window.h"
#include "shared-signin/context.h"
#include "shared-signin/marker.h"
#include "shared-signin/signin_dir.h"
#include "shared-signin/signin_switch.h"
#include "signin/last_seen.h"
#include "signin/signin_jobs.h"
#include "signin/signin_log.h"
#include "url/url.h"

namespace velmo::shell {
namespace {

using Outcome = vx::Result<bool, signin::SigninError>;
// What a job hands on: its boolean, or the word to answer.
using JobAnswer = vx::Result<bool>;

JobAnswer job_answer(std::optional<Outcome> out) {
  if (!out) return vx::err("worker");
  if (!*out) return vx::err(std::string(out->error().word()));
  return **out;
}

// Runs `job` on the blocking pool; `then` gets its answer on a runtime worker.
template <class Job>
void run_job(Job job, std::function<void(JobAnswer)> then) {
  host::runtime().spawn_blocking(
      std::move(job),
      [then = std::move(then)](std::optional<Outcome> out) { then(job_answer(std::move(out))); });
}

// Both forget commands: false with the switch off, else the job's answer.
void forget_shared(std::function<void(JobAnswer)> then) {
  if (!signin::shared_signin_enabled()) return then(false);
  run_job([directory = signin::signin_dir()] { return forget_shared_record(directory); },
          std::move(then));
}

using StoreJob = Outcome (*)(const std::filesystem::path&, const std::string&);

// Mint and share: the page's one string argument, the own-page rule, the switch, then the job.
void store_command(host::Request& request, const char* key, StoreJob job) {
  host::args::Reader in(request);
  auto window = in.take(commands::calling_window(request));
  auto value = in.required_string(key);
  if (!in) return request.answer.reject(in.error());
  if (!commands::is_own_page(*window)) return request.answer.reject("no");
  if (!signin::shared_signin_enabled()) return request.answer.resolve(false);
  run_job([job, directory = signin::signin_dir(),
           value = std::move(value)] { return job(directory, value); },
          [answer = request.answer](JobAnswer result) { host::answer_with(answer, result); });
}

// Sends `webview` to the built-in panel address once the main loop has caught up. The answer just
// given is a scheme reply that WebKit hands to the page over several main-loop turns at default
// priority; a navigation that starts before the last of it has gone out stops the page's pending
// call, which then fails instead of getting its answer. A low-priority idle runs after those turns.
// Nothing waits for it: the main thread only schedules the idle, and a failure is ignored.
void navigate_after_answer(const std::shared_ptr<host::WebView>& webview) {
  auto panel = url::parse(app::BUILTIN_PANEL_URL);
  if (!panel) return;
  using Pending = std::pair<std::shared_ptr<host::WebView>, url::Url>;
  webview->run(
      [pending = Pending(webview, std::move(*panel))](WebKitWebView*) {
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer data) -> gboolean {
              auto* p = static_cast<Pending*>(data);
              (void)p->first->navigate(p->second);
              return G_SOURCE_REMOVE;
            },
            new Pending(pending), [](gpointer data) { delete static_cast<Pending*>(data); });
      },
      [](vx::Status) {});
}

}  // namespace

void signin_state_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto window = in.take(commands::calling_window(request));
  if (!in) return request.answer.reject(in.error());
  if (!commands::is_own_page(*window)) return request.answer.reject("no");
  bool signed_in = false;
  if (signin::shared_signin_enabled()) {
    signin::SharedSignin context = signin::make_shared_signin();
    auto record = signin::load_shared_record(context.ids);
    signed_in = record && record->has_value();
  }
  request.answer.resolve(host::Json{{"signed_in", signed_in}});
}

void signin_mint_command(host::Request& request, host::App&) {
  store_command(request, "access", mint_shared_record);
}

void signin_share_command(host::Request& request, host::App&) {
  store_command(request, "ticket", adopt_shared_record);
}

void signin_forget_command(host::Request& request, host::App&) {
  forget_shared([answer = request.answer](JobAnswer result) { host::answer_with(answer, result); });
}

void signin_forget_here_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto window = in.take(commands::calling_window(request));
  if (!in) return request.answer.reject(in.error());
  if (!commands::is_own_page(*window)) return request.answer.reject("no");
  forget_shared([answer = request.answer, webview = request.caller.webview](JobAnswer result) {
    if (!result) return answer.reject(result.error());
    // The marker our own sign-out has just written is taken as seen, so that the watcher does not
    // act on it a second time.
    LAST_SEEN_SIGNED_OUT_AT.exchange(signin::read_signed_out_at(signin::signin_dir()));
    signin_log("forget: this app clears its cookies now");
    // The clearing runs on the main thread and in the engine; the task goes on in its
    // continuation (on a worker again) once it has finished, so no worker waits for it. A failed
    // clearing is ignored.
    webview->clear_all_browsing_data([answer, webview, signed_out = *result](vx::Status) {
      // The answer goes out before the navigation: once the page starts to unload, its pending
      // call fails, and the page would never learn the outcome.
      answer.resolve(signed_out);
      navigate_after_answer(webview);
    });
  });
}

}  // namespace velmo::shell
