#include "main/update/page_commands.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "build_settings.h"
#include "glib/owned.h"
#include "host/args.h"
#include "main/update/download.h"
#include "main/update/name.h"
#include "main/update/slot.h"
#include "main/update/start.h"

namespace velmo::update {

namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(900);

vx::Result<UpdateSlot*> slot_of(const host::Request& request, host::App& app) {
  if (UpdateSlot* slot = app.state<UpdateSlot>()) return slot;
  return vx::err(host::args::error_text(request.command, "UpdateSlot", "state not registered"));
}

// A path as text: its bytes read as UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  vx::glib::CharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

// A chunk's "data" where it lies in the payload: the text is large (about 1.4 MB a chunk), and a
// copy of it would cost about as much as decoding it.
vx::Result<const std::string*> chunk_text(const host::Request& request) {
  if (const host::Json* json = request.payload.json(); json && json->is_object()) {
    auto it = json->find("data");
    if (it != json->end() && it->is_string()) return &it->get_ref<const std::string&>();
  }
  // Missing or no string: the argument error in the decoders' words.
  auto checked = host::args::required_string(request, "data");
  if (!checked) return vx::err(checked.error());
  // Not reached: the decoder takes what the look-up above takes.
  return vx::err(host::args::error_text(request.command, "data", "expected a string"));
}

}  // namespace

vx::Status emit_update_progress(host::App& app, const update::UpdateProgress& progress) {
  return app.emit(update::kProgressEvent, update::progress_payload(progress));
}

void exit_after_installer(host::App app) {
  std::this_thread::sleep_for(kExitDelay);
  app.exit(0);
}

void update_begin_command(host::Request& request, host::App& app) {
  host::args::Reader in(request);
  auto slot = in.take(slot_of(request, app));
  auto filename = in.required_string("filename");
  auto total = in.optional_unsigned("total");
  if (!in) return request.answer.reject(in.error());

  auto path = update::begin_download(*slot, filename, total.value_or(0), update::update_dir());
  if (!path) return request.answer.reject(path.error());
  request.answer.resolve(path_text(*path));
}

void update_chunk_command(host::Request& request, host::App& app) {
  host::args::Reader in(request);
  auto slot = in.take(slot_of(request, app));
  auto data = in.read([&] { return chunk_text(request); });
  if (!in) return request.answer.reject(in.error());

  auto progress = update::append_chunk(*slot, *data);
  if (!progress) return request.answer.reject(progress.error());
  (void)emit_update_progress(app, *progress);  // pages that miss one still get the answer
  request.answer.resolve(progress->received);
}

void update_install_command(host::Request& request, host::App& app) {
  host::args::Reader in(request);
  auto slot = in.take(slot_of(request, app));
  if (!in) return request.answer.reject(in.error());

  auto installer = update::check_download(*slot, velmo::settings::kUpdatePublicKey);
  if (!installer) return request.answer.reject(installer.error());
  if (auto started = update::start_installer(installer->path, installer->file.get()); !started) {
    update::restore_download(*installer);
    return request.answer.reject(started.error());
  }
  try {
    std::thread(exit_after_installer, app).detach();
  } catch (const std::system_error&) {
    // No thread to spare: let the main loop count the delay instead.
    std::fputs("velmo update: no exit thread, exiting from the main loop\n", stderr);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(kExitDelay.count()),
        [](gpointer data) -> gboolean {
          static_cast<host::App*>(data)->exit(0);
          return G_SOURCE_REMOVE;
        },
        new host::App(app), [](gpointer data) { delete static_cast<host::App*>(data); });
  }
  request.answer.resolve(path_text(installer->path));
}

}  // namespace velmo::update
