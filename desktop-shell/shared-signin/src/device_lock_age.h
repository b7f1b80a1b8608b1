// The device lock's staleness rule, kept inside the library: its source and its tests use it.
#pragma once

#include <time.h>

namespace velmo::signin::detail {

// Whether a lock file with modification time `mtime` is stale at wall-clock time `now`: more than
// STALE_LOCK_AGE old (a file dated in the future never is).
bool lock_age_is_stale(const timespec& now, const timespec& mtime);

}  // namespace velmo::signin::detail
