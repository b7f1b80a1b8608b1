/*
 * Puts together a sign-in context from the store identifiers, a directory and a new client, and
 * reduces a failure to one word.
 */
#include "shared-signin/context.h"

#include "shared-signin/signin_dir.h"

namespace velmo::signin {

SharedSignin make_shared_signin(std::filesystem::path directory) {
  StoreIds ids = store_ids();
  return SharedSignin{std::move(ids), std::move(directory), LOCK_TIMEOUT, build_signin_client()};
}

SharedSignin make_shared_signin() {
  return make_shared_signin(signin_dir());
}

std::string_view SigninError::word() const {
  switch (kind) {
    case Busy:
      return "busy";
    case Refused:
      return "refused";
    case NoVault:
      return "no-vault";
    case Other:
      break;
  }
  // The view points into this object, so it must not outlive the error.
  return other;
}

SigninError SigninError::from_api(ApiError e) {
  if (e == ApiError::Refused) return refused();
  return with_word(api_error_name(e));
}

}  // namespace velmo::signin
