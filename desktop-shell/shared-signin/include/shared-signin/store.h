// The shared record's item in the desktop's Secret Service. The item (attributes, label,
// collection) is shared with the platform's other desktop apps, which find it the same way.
//
// Every operation blocks: it opens a D-Bus connection and an encrypted session of its own, may
// wait for the user at an unlock prompt, and keeps nothing between calls. Callers that change the
// item hold the device lock. Any thread may call; GLib signal work stays on a private context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shared-signin/record.h"

namespace velmo::signin {

struct StoreIds {
  std::string service_name;  // "ir.velmo.desktop.signin"
  std::string user_name;     // "shared"
};
StoreIds store_ids();

// Callers only tell success, no record and failure apart; the kind is for diagnostics and tests.
enum class StoreFailure {
  NoService,       // no session bus, nobody owns org.freedesktop.secrets, or no session opened
  PlainSession,    // the service offered only an unencrypted session
  Refused,         // the item or its collection stays locked (unlock refused or prompt dismissed)
  Ambiguous,       // two or more items match
  NoDefaultAlias,  // nothing matched and there is no collection with the alias "default"
  NotUtf8,         // the stored secret is not UTF-8
  Other,
};
struct StoreError {
  StoreFailure kind = StoreFailure::Other;
  std::string message;  // the client's description; never shown to users or logged with secrets
};

// The prepared store entry: the identifiers checked and ready for the lookup.
struct StoreEntry {
  StoreIds ids;
};
vx::Result<StoreEntry, StoreError> open_store_entry(const StoreIds& ids);

// The stored secret as text; nullopt when no item matches.
vx::Result<std::optional<std::string>, StoreError> load_record_text(const StoreIds& ids);
// A stored text that is no valid record reads as no record.
vx::Result<std::optional<SharedRecord>, StoreError> load_shared_record(const StoreIds& ids);
// Replaces the found item's secret, or creates the item in the "default" collection.
vx::Result<void, StoreError> store_record_json(const StoreIds& ids, std::string_view text);
// Deletes the found item; success when there is none.
vx::Result<void, StoreError> delete_record(const StoreIds& ids);

}  // namespace velmo::signin
