// The host's access check of one page command against the application's access tables.
//
// The check runs after the invoke key has been verified and the request's origin settled (both the
// command bridge's job) and before anything is dispatched. It consults the denied table, then the
// allowed table by the exact key, and keeps the entries whose origin context and window or web-view
// label patterns match the caller. Tables are built once at start-up and never change;
// AccessControl still serialises checks behind one lock so that a future writer cannot race a
// reader.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/context.h"
#include "url/url.h"

namespace host {

// Where a request comes from, as the command bridge attributes it: a page the host serves itself
// (its app-local origin or another scheme it serves), or a remote page with the URL the bridge took
// from the request's Origin header or, on the fallback channel, from the web view's current
// address.
struct RequestOrigin {
  enum class Kind { Local, Remote } kind = Kind::Local;
  velmo::url::Url url;  // meaningful when kind == Remote

  static RequestOrigin local() { return {}; }
  static RequestOrigin remote(velmo::url::Url u) { return {Kind::Remote, std::move(u)}; }
};

// The host's channel-data fetch command: pages collect data the host queued for them with it. It is
// never refused for being absent from the allowed table or for matching no entry (the denied table
// still applies). It is admitted with no entries.
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:channel|fetch";

// The entries that admitted a command: pointers into the table it was checked against, in table
// order. They stay valid as long as that table lives.
using AdmittingEntries = std::vector<const AccessEntry*>;

// The refusal text for `key`: "command KEY not allowed by the access table".
std::string not_allowed_message(std::string_view key);

// Checks one command. `key` is the command exactly as the page sent it (bare name or
// "plugin:GROUP|CMD"), compared byte for byte. On refusal the error is not_allowed_message(key).
//
// - A key in the denied table with a matching entry is refused.
// - Without tables.app_acl_defined, a bare-name command from a local page passes unchecked (with no
//   entries); with it, bare names are checked like core commands.
// - Otherwise the key must be in the allowed table and at least one of its entries must match: the
//   origin (Local entry for a local request; Remote entry whose URL pattern matches the request's
//   URL) and either a webviews pattern matching `webview_label` or a windows pattern matching
//   `window_label`.
// Pure: no locking; see AccessControl for the guarded form the bridge uses.
vx::Result<AdmittingEntries> check_access(const AccessTables& tables, std::string_view key,
                                          std::string_view window_label,
                                          std::string_view webview_label,
                                          const RequestOrigin& origin);

// The guarded check the command bridge calls from any thread. It refers to the tables (which must
// outlive it, as the context outlives the host) and holds its lock for the whole of one check.
class AccessControl {
 public:
  explicit AccessControl(const AccessTables& tables) : tables_(tables) {}
  AccessControl(const AccessControl&) = delete;
  AccessControl& operator=(const AccessControl&) = delete;

  vx::Result<AdmittingEntries> check(std::string_view key, std::string_view window_label,
                                     std::string_view webview_label,
                                     const RequestOrigin& origin) const;

 private:
  const AccessTables& tables_;
  mutable std::mutex mutex_;
};

}  // namespace host
