// The context of every shared sign-in operation and the failure such an operation reports.
// Each operation builds its own context and drops it when done; nothing carries over.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared-signin/device_lock.h"
#include "shared-signin/net/api_client.h"
#include "shared-signin/store.h"

namespace velmo::signin {

struct SharedSignin {
  StoreIds ids;
  std::filesystem::path directory;
  std::chrono::nanoseconds lock_timeout{LOCK_TIMEOUT};
  SigninClient client;
};

// directory = signin_dir(), ids = store_ids(), lock_timeout = LOCK_TIMEOUT,
// client = build_signin_client(), made in that order.
SharedSignin make_shared_signin();
// The same with a directory that the caller resolved before.
SharedSignin make_shared_signin(std::filesystem::path directory);

// What pages, logs and the command line show of a failed operation: only its word.
struct SigninError {
  enum Kind { Busy, Refused, NoVault, Other };
  Kind kind = Other;
  std::string other;  // the word of an Other failure: "bad-token", "bad-ticket", "unavailable", ...

  // "busy", "refused", "no-vault", or the Other failure's own word.
  std::string_view word() const;

  static SigninError busy() { return {Busy, {}}; }
  static SigninError refused() { return {Refused, {}}; }
  static SigninError no_vault() { return {NoVault, {}}; }
  static SigninError with_word(std::string word) { return {Other, std::move(word)}; }
  // Refused -> Refused; Unavailable -> Other("unavailable"); BadReply -> Other("bad-reply").
  static SigninError from_api(ApiError e);

  bool operator==(const SigninError&) const = default;
};

}  // namespace velmo::signin
