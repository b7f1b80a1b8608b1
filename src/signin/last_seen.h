// The sign-out marker value that this process last took note of (milliseconds, as the marker
// holds it). Written with one atomic exchange by the start-up hand-off, by velmo_signin_forget_here
// after its own sign-out and by the watcher when it acts on a newer marker; read only by the
// watcher. Lives as long as the process and is never reset.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmo::shell {

inline std::atomic<std::int64_t> LAST_SEEN_SIGNED_OUT_AT{0};

}  // namespace velmo::shell
