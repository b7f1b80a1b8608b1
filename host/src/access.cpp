// The access check of one page command. Runs on whichever thread the command bridge receives the
// request on; it only reads the tables.
#include "host/access.h"

#include <algorithm>

namespace host {
namespace {

bool origin_matches(const OriginContext& context, const RequestOrigin& origin) {
  if (context.kind == OriginContext::Kind::Local) return origin.kind == RequestOrigin::Kind::Local;
  return origin.kind == RequestOrigin::Kind::Remote && context.remote &&
         context.remote->pattern.matches(origin.url);
}

bool any_label_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const LabelPattern& p) { return p.tokens.matches(label); });
}

bool entry_matches(const AccessEntry& entry, std::string_view window_label,
                   std::string_view webview_label, const RequestOrigin& origin) {
  return origin_matches(entry.context, origin) &&
         (any_label_matches(entry.webviews, webview_label) ||
          any_label_matches(entry.windows, window_label));
}

AdmittingEntries matching_entries(const AccessEntries& entries, std::string_view window_label,
                                  std::string_view webview_label, const RequestOrigin& origin) {
  AdmittingEntries out;
  for (const AccessEntry& entry : entries) {
    if (entry_matches(entry, window_label, webview_label, origin)) out.push_back(&entry);
  }
  return out;
}

// Core commands travel as "plugin:GROUP|CMD"; everything else is one of the application's own.
bool is_app_command(std::string_view key) {
  return !key.starts_with("plugin:");
}

}  // namespace

std::string not_allowed_message(std::string_view key) {
  std::string text = "command ";
  text.append(key);
  text.append(" not allowed by the access table");
  return text;
}

vx::Result<AdmittingEntries> check_access(const AccessTables& tables, std::string_view key,
                                          std::string_view window_label,
                                          std::string_view webview_label,
                                          const RequestOrigin& origin) {
  // An application that defines no entries for its own commands leaves them to its local pages.
  if (!tables.app_acl_defined && is_app_command(key) && origin.kind == RequestOrigin::Kind::Local) {
    return AdmittingEntries{};
  }

  // std::map<std::string, ...> without a transparent comparator: look up by an owned key.
  const std::string owned_key(key);
  if (auto denied = tables.denied_commands.find(owned_key);
      denied != tables.denied_commands.end() &&
      !matching_entries(denied->second, window_label, webview_label, origin).empty()) {
    return vx::err(not_allowed_message(key));
  }

  const bool exempt = key == kFetchChannelDataCommand;
  auto allowed = tables.allowed_commands.find(owned_key);
  if (allowed == tables.allowed_commands.end()) {
    if (exempt) return AdmittingEntries{};
    return vx::err(not_allowed_message(key));
  }
  AdmittingEntries admitted =
      matching_entries(allowed->second, window_label, webview_label, origin);
  if (admitted.empty() && !exempt) return vx::err(not_allowed_message(key));
  return admitted;
}

vx::Result<AdmittingEntries> AccessControl::check(std::string_view key,
                                                  std::string_view window_label,
                                                  std::string_view webview_label,
                                                  const RequestOrigin& origin) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return check_access(tables_, key, window_label, webview_label, origin);
}

}  // namespace host
