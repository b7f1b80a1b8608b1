#include "shared-signin/net/sign_out.h"

#include "shared-signin/marker.h"

namespace velmo::signin {

vx::Result<bool, SigninError> sign_out_shared(SharedSignin& context) {
  auto lock = acquire_device_lock(context.directory, context.lock_timeout);
  if (!lock) return vx::Err(SigninError::busy());
  // The guard releases the lock on every path out of here.
  DeviceLock held = std::move(*lock);

  auto record = load_shared_record(context.ids);
  if (!record) return vx::Err(SigninError::no_vault());
  const bool existed = record->has_value();
  if (existed) logout_everywhere(context.client, (*record)->refresh_token());

  if (!delete_record(context.ids)) return vx::Err(SigninError::no_vault());
  write_signed_out_at(context.directory);
  held.release();
  return existed;
}

}  // namespace velmo::signin
