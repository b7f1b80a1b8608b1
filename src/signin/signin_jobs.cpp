/*
 * Runs the mint, adopt and forget jobs, each of which builds its own context, does its work and
 * logs the outcome. Minting and adopting differ only in where the ticket comes from, so both hand
 * a ticket source to one routine that locks, exchanges and stores. Forgetting leaves its whole
 * sequence to sign_out_shared().
 */
#include "signin/signin_jobs.h"

#include <optional>
#include <string_view>

#include "shared-signin/net/sign_out.h"
#include "signin/signin_log.h"
#include "unicode/unicode.h"

namespace velmo::shell {
namespace {

using signin::SigninError;
using Outcome = vx::Result<bool, SigninError>;

// Turns a client session into the shared record and stores it. Only the session's account id and
// refresh token are kept; its access token is dropped.
Outcome store_session(signin::SharedSignin& context, const signin::ClientSession& session) {
  auto record = signin::SharedRecord::create(session.user_id, session.refresh_token);
  // A session that breaks the record rules gives the same error as a failed write, so a caller
  // cannot tell the two apart.
  if (!record) return vx::Err(SigninError::no_vault());
  if (!signin::store_record_json(context.ids, record->to_json())) {
    return vx::Err(SigninError::no_vault());
  }
  return true;
}

// Exchanges the ticket that `ticket_of` yields (the page's own, or one minted with its access
// token) and stores the session, all under the device lock.
template <class TicketOf>
Outcome exchange_and_store(signin::SharedSignin& context, TicketOf ticket_of) {
  // The lock comes before the ticket is asked for, so mint, exchange and store form one turn;
  // without it no request is sent.
  auto taken = signin::acquire_device_lock(context.directory, context.lock_timeout);
  if (!taken) return vx::Err(SigninError::busy());
  signin::DeviceLock lock = std::move(*taken);

  vx::Result<std::string, signin::ApiError> ticket = ticket_of(context.client);
  if (!ticket) return vx::Err(SigninError::from_api(ticket.error()));
  auto session = signin::exchange_ticket(context.client, *ticket);
  if (!session) return vx::Err(SigninError::from_api(session.error()));
  Outcome stored = store_session(context, *session);
  // Released here so that the caller's log line is written without the lock held.
  lock.release();
  return stored;
}

// `success` is used whenever there is a value, even false; an error logs its own word instead.
void log_outcome(std::string_view job, const Outcome& outcome, std::string_view success) {
  std::string message(job);
  message.append(": ");
  message.append(outcome ? success : outcome.error().word());
  signin_log(message);
}

bool is_blank(std::string_view text) {
  return unicode::trim_white_space(text).empty();
}

}  // namespace

Outcome mint_shared_record(const std::filesystem::path& directory, const std::string& access) {
  signin::SharedSignin context = signin::make_shared_signin(directory);
  // The blank test comes first, so a blank token neither waits for the lock nor sends a request.
  Outcome outcome = is_blank(access)
                        ? Outcome(vx::Err(SigninError::with_word("bad-token")))
                        : exchange_and_store(context, [&](signin::SigninClient& client) {
                            return signin::mint_ticket(client, access);
                          });
  log_outcome("mint", outcome, "shared record written");
  return outcome;
}

Outcome adopt_shared_record(const std::filesystem::path& directory, const std::string& ticket) {
  signin::SharedSignin context = signin::make_shared_signin(directory);
  Outcome outcome = is_blank(ticket) ? Outcome(vx::Err(SigninError::with_word("bad-ticket")))
                                     : exchange_and_store(context, [&](signin::SigninClient&) {
                                         // The client is ignored: the page's ticket is wrapped as
                                         // if it had just been minted.
                                         return vx::Result<std::string, signin::ApiError>(ticket);
                                       });
  log_outcome("adopt", outcome, "shared record written");
  return outcome;
}

Outcome forget_shared_record(const std::filesystem::path& directory) {
  signin::SharedSignin context = signin::make_shared_signin(directory);
  Outcome outcome = signin::sign_out_shared(context);
  // On an error this picks "no record", but log_outcome() then drops that text for the error word.
  log_outcome("forget", outcome, outcome && *outcome ? "record removed" : "no record");
  return outcome;
}

}  // namespace velmo::shell
