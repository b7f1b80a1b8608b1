// Finishing a custom-scheme request with a complete in-memory response (main thread).
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void finish_scheme_request(WebKitURISchemeRequest* request, unsigned status, std::string_view mime,
                           std::string body, const HeaderList& headers = {});

}  // namespace host::detail
