// POSIX path texts as the path group computes them: pure string work, no file-system access.
// The rules are those page authors know from JavaScript path libraries: "/" separates, runs of
// "/" count as one, "." and ".." are folded by normalize(), and the empty path means ".".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::detail::path {

bool is_absolute(std::string_view p);

// Folds "." and "..", collapses runs of "/" and keeps one trailing "/" when `p` had one.
// "" gives "."; ".." above the root of an absolute path is dropped, above a relative one kept.
std::string normalize(std::string_view p);

// The non-empty parts joined with "/" and normalised; "." when nothing is left.
std::string join(const std::vector<std::string>& parts);

// An absolute path: the parts from the right up to the first absolute one, against `cwd` when
// none is absolute; normalised, without a trailing "/" (except the root itself).
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);

// The path without its last part (trailing "/" ignored): "/a/b" -> "/a", "a" -> ".", "/" -> "/".
std::string dirname(std::string_view p);

// The last part (trailing "/" ignored), without `ext` when it ends with it and is longer.
std::string basename(std::string_view p, std::optional<std::string_view> ext = std::nullopt);

// The last part's extension from its last "." on ("a.tar.gz" -> ".gz"); "" when it has none or
// the only "." leads the name (".profile").
std::string extname(std::string_view p);

}  // namespace host::detail::path
