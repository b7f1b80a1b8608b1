// The application context: everything the host reads about the application it runs.
// The application fills it in once (before the host is built); the host only reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "glob/glob.h"
#include "urlpattern/url_pattern.h"

namespace host {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release part, "" when none
  std::string build;  // build metadata, "" when none
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string app_name;
};

// RGBA pixels, 8 bits a channel, row by row from the top. The pixels stay in read-only data.
struct Icon {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

// One embedded page: its asset path (leading "/") and its Brotli-compressed bytes.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  bool global_page_api = true;  // inject page_api_scripts into every web view
  bool gtk_app_id_from_identifier = false;
  // No switch for freezing Object.prototype: the host never adds a script that does.
  std::string frontend_dir;
  std::vector<std::string> bundle_icons;  // absolute paths of the installed icon files
  // Packaging values no run-time behaviour depends on.
  std::string macos_minimum = "10.13", ios_minimum = "14.0", rpm_release = "1";
  std::uint32_t android_min_sdk = 24;
  struct Size {
    std::uint32_t width = 0, height = 0;
  };
  struct Point {
    std::int32_t x = 0, y = 0;
  };
  Size dmg_window{660, 400};  // macOS disk-image window and its two icon positions
  Point dmg_app_position{180, 170}, dmg_applications_link{480, 170};
};

// ---- Access control ---------------------------------------------------------

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;         // by identifier, byte order
  std::map<std::string, PermissionSet> permission_sets;  // empty in practice
};

using PermissionManifests = std::map<std::string, Manifest>;  // by manifest key, byte order

struct LabelPattern {
  std::string source;
  velmo::glob::Pattern tokens;
};

struct RemotePattern {
  std::string source;
  velmo::urlpattern::Pattern pattern;
};

struct OriginContext {
  enum class Kind { Local, Remote } kind = Kind::Local;
  std::optional<RemotePattern> remote;  // set when kind == Remote
};

struct AccessEntry {
  OriginContext context;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope;
};

// The entries of one command key: an immutable list that its copies share. An application grants
// most commands the same entries, so a table of a hundred commands then holds those entries and
// their compiled patterns once rather than once per command (some 8 KB per command otherwise).
class AccessEntries {
 public:
  AccessEntries() = default;
  AccessEntries(std::vector<AccessEntry> entries)  // implicit: a table entry is assigned a list
      : entries_(std::make_shared<const std::vector<AccessEntry>>(std::move(entries))) {}
  AccessEntries(std::initializer_list<AccessEntry> entries)
      : AccessEntries(std::vector<AccessEntry>(entries)) {}

  std::size_t size() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return size() == 0; }
  const AccessEntry* data() const { return entries_ ? entries_->data() : nullptr; }
  const AccessEntry* begin() const { return data(); }
  const AccessEntry* end() const { return data() + size(); }
  const AccessEntry& operator[](std::size_t i) const { return (*entries_)[i]; }

 private:
  std::shared_ptr<const std::vector<AccessEntry>> entries_;
};

struct AccessTables {
  std::map<std::string, AccessEntries> allowed_commands;
  std::map<std::string, AccessEntries> denied_commands;
  std::map<std::uint64_t, std::string> command_scopes;  // empty in practice
  std::vector<std::string> global_scopes;               // empty in practice
  bool app_acl_defined = false;
};

// Compile helpers for building access tables; a failure is a start-up failure of the caller.
// A remote pattern follows the URL Pattern constructor-string rules with these defaults: a host
// without a port gets the empty port (default port only); a missing or empty search or hash, and a
// missing, empty or "/" pathname, become "*".
vx::Result<RemotePattern> compile_remote_pattern(std::string_view source);
vx::Result<LabelPattern> compile_label_pattern(std::string_view source);

// ---- The context ------------------------------------------------------------

struct Context {
  Config config;
  PackageInfo package;
  Icon default_window_icon;
  std::optional<Icon> app_icon;
  std::vector<EmbeddedAsset> assets;
  std::vector<std::string_view> page_api_scripts;  // injected first into every web view's top frame
  PermissionManifests manifests;
  AccessTables access;
};

// The host's own page-side library (defines window.__HOST__), for Context::page_api_scripts.
std::string_view global_api_script();

// Looks an asset up and Brotli-decodes it; nullopt when the key is unknown or the data is corrupt.
std::optional<std::string> load_asset(const Context& ctx, std::string_view key);

}  // namespace host
