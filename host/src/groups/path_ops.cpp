/*
 * Works on path texts, with normalize() at the centre: join() and resolve() glue parts with "/"
 * and leave the folding to it. dirname(), basename() and extname() do not fold, they trim trailing
 * "/" and cut at the last separator, so "/a/../b" has the dirname "/a/..".
 */
#include "path_ops.h"

namespace host::detail::path {
namespace {

// `p` without its trailing "/" run, leaving a lone root "/" as it is.
std::string_view strip_trailing(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

}  // namespace

bool is_absolute(std::string_view p) {
  return !p.empty() && p.front() == '/';
}

std::string normalize(std::string_view p) {
  if (p.empty()) return ".";
  const bool absolute = is_absolute(p);
  const bool trailing = p.back() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    i = j + 1;
    // Empty parts come from a leading "/" or a run of them.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." removes the name before it but not an earlier "..": "a/../../b" drops "a", keeps the
      // second ".." and gives "../b". For an absolute path an unmatched ".." is dropped, so
      // "/../a" gives "/a".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // Reached when a relative path folds away: "a/.." gives "." and "./" gives "./".
  if (out.empty()) return "." + std::string(trailing ? "/" : "");
  if (trailing && out.back() != '/') out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string path;
  bool absolute = false;
  // Walks from the right and stops at the first absolute part: "/x", "/b", "c" gives "/b/c" and
  // "/x" is not looked at.
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    path = path.empty() ? *it : *it + "/" + path;
    absolute = is_absolute(*it);
  }
  if (!absolute) path = path.empty() ? std::string(cwd) : std::string(cwd) + "/" + path;
  std::string out = normalize(path);
  if (!is_absolute(out)) out = "/" + out;  // a relative cwd is taken from the root
  std::string_view trimmed = strip_trailing(out);
  // With nothing to resolve and an empty cwd, normalize() gives ".", which became "/." above and
  // means the root.
  return std::string(trimmed == "/." ? "/" : trimmed);
}

std::string dirname(std::string_view p) {
  if (p.empty()) return ".";
  std::string_view s = strip_trailing(p);
  if (s == "/") return "/";
  const std::size_t slash = s.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at index 0 is kept, so "/a" gives "/". Trimming again handles runs: "a//b" gives "a".
  std::string_view dir = strip_trailing(s.substr(0, slash == 0 ? 1 : slash));
  return std::string(dir);
}

std::string basename(std::string_view p, std::optional<std::string_view> ext) {
  std::string_view s = strip_trailing(p);
  if (s == "/") return "";
  const std::size_t slash = s.rfind('/');
  std::string_view name = slash == std::string_view::npos ? s : s.substr(slash + 1);
  // The length check keeps a name that is nothing but the extension: ".txt" without ".txt" stays
  // ".txt".
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
    name.remove_suffix(ext->size());
  }
  return std::string(name);
}

std::string extname(std::string_view p) {
  const std::string name = basename(p);
  const std::size_t dot = name.rfind('.');
  // The last "." of ".." is at index 1, so the dot == 0 test does not catch it.
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot);
}

}  // namespace host::detail::path
