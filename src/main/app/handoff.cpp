#include "main/app/handoff.h"

#include <filesystem>
#include <optional>

#include "shared-signin/device_lock.h"
#include "shared-signin/marker.h"
#include "shared-signin/net/api_client.h"
#include "shared-signin/signin_dir.h"
#include "shared-signin/store.h"
#include "shared-signin/url/handoff.h"
#include "signin/last_seen.h"
#include "signin/signin_log.h"

namespace velmo::app {
namespace {

using signin::ApiError;

// The hand-off's sign-in context. The HTTP client is made when a stored record first needs it:
// making it starts libcurl and its TLS library (some 2.5 MB and a millisecond), which a start with
// no record stored, the common case, never uses.
struct HandoffContext {
  std::filesystem::path directory = signin::signin_dir();
  signin::StoreIds ids = signin::store_ids();
  std::optional<signin::SigninClient> http;

  signin::SigninClient& client() {
    if (!http) http.emplace(signin::build_signin_client());
    return *http;
  }
};

// Steps under the device lock. Every error text of the lock, the store and the API stays in here;
// only the failure's kind leaves. The lock is released before this returns.
vx::Result<std::string, HandoffFailure> hand_off(HandoffContext& context,
                                                 const std::string& panel_url) {
  auto taken = signin::acquire_device_lock(context.directory, signin::LOCK_TIMEOUT);
  if (!taken) return vx::Err(HandoffFailure::Busy);
  signin::DeviceLock lock = std::move(*taken);

  auto stored = signin::load_shared_record(context.ids);
  if (!stored) return vx::Err(HandoffFailure::NoVault);
  if (!stored->has_value()) return vx::Err(HandoffFailure::NoRecord);
  const signin::SharedRecord& record = **stored;

  auto tokens = signin::refresh_session(context.client(), record.refresh_token());
  if (!tokens) {
    if (tokens.error() != ApiError::Refused) return vx::Err(HandoffFailure::Offline);
    // The platform no longer knows this session: nobody should try it again.
    (void)signin::delete_record(context.ids);
    return vx::Err(HandoffFailure::Refused);
  }

  auto rotated = signin::SharedRecord::create(record.user_id(), tokens->refresh_token);
  if (!rotated) return vx::Err(HandoffFailure::NoVault);
  if (!signin::store_record_json(context.ids, rotated->to_json())) {
    return vx::Err(HandoffFailure::NoVault);
  }

  auto ticket = signin::mint_ticket(context.client(), tokens->access_token);
  if (!ticket) {
    if (ticket.error() != ApiError::Refused) return vx::Err(HandoffFailure::Offline);
    (void)signin::delete_record(context.ids);
    return vx::Err(HandoffFailure::Refused);
  }

  std::string address = signin::session_url(*ticket, signin::safe_next_path(panel_url));
  lock.release();
  return address;
}

}  // namespace

std::string_view handoff_failure_word(HandoffFailure failure) {
  switch (failure) {
    case HandoffFailure::NoRecord:
      return "no-record";
    case HandoffFailure::Refused:
      return "refused";
    case HandoffFailure::Offline:
      return "offline";
    case HandoffFailure::Busy:
      return "busy";
    case HandoffFailure::NoVault:
      return "no-vault";
  }
  return "no-vault";
}

vx::Result<std::string, HandoffFailure> start_handoff(const std::string& panel_url) {
  HandoffContext context;
  // Before the lock and whatever follows: a sign-out that happened before this start is never
  // acted on later by the watcher.
  shell::LAST_SEEN_SIGNED_OUT_AT.exchange(signin::read_signed_out_at(context.directory));

  auto outcome = hand_off(context, panel_url);
  if (outcome) {
    shell::signin_log("start: shared session \u2192 ticket hand-off");
  } else {
    std::string message = "start: own sign-in (";
    message.append(handoff_failure_word(outcome.error()));
    message.push_back(')');
    shell::signin_log(message);
  }
  return outcome;
}

}  // namespace velmo::app
