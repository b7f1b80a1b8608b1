// Whether a locale value or language tag names Persian (used to choose the window title).
#pragma once

#include <string_view>

namespace velmo::signin {

// True for "fa", "fas", "per", "pes" or "prs" before the first "-", ".", "@" or "_", after trimming
// white space and folding ASCII capitals only ("fa_IR.UTF-8", "FA", " pes ", "fa@x"). Text that
// is not valid UTF-8 never matches.
bool is_persian_tag(std::string_view text);

}  // namespace velmo::signin
