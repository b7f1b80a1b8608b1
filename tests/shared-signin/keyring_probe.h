// A second client of the Secret Service for the store tests: it plants, inspects and locks items
// the way another app of the platform (or secret-tool) would, without going through our store.
#pragma once

#include <libsecret/secret.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::signin::testing {

struct ProbedItem {
  std::string collection;  // D-Bus path of the collection
  std::string label;
  std::map<std::string, std::string> attributes;
  std::string secret;
  std::string content_type;
};

// Every item whose attributes include service = "ir.velmo.desktop.signin", in any collection,
// unlocked or not (secrets read only from unlocked ones).
std::vector<ProbedItem> probe_items();

// Creates an item in the collection with this alias ("default", "session").
void plant(const std::string& alias, const std::map<std::string, std::string>& attributes,
           const std::string& secret);

// Locks the login collection (there is no display, so unlocking it again fails).
void lock_login_collection();

// Runs a shell line; returns its exit status.
int run_shell(const std::string& line);

}  // namespace velmo::signin::testing
