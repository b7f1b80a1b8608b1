// Addresses on the panel's host: the one rule by which the start-up argument, the own-page check
// and the two window-opening commands accept an address.
#pragma once

#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace velmo::commands {

// True when `address` is https and has the same serialised host as `panel`. Port, user
// information, path, query and fragment are not compared.
bool is_https_on_host(const url::Url& address, const url::Url& panel);

// The error texts of admit_on_panel_host, one per refusal; each command words its own.
struct AddressRefusals {
  std::string_view no_panel;      // `panel_url` does not parse
  std::string_view bad_address;   // `address` does not parse
  std::string_view foreign_host;  // parses, but is_https_on_host does not hold
};

// Parses `panel_url`, then `address`, and admits the parsed address when it is https on the
// panel's host.
vx::Result<url::Url> admit_on_panel_host(std::string_view address, std::string_view panel_url,
                                         const AddressRefusals& refusals);

}  // namespace velmo::commands
