# Writes the C++ source that carries the page scripts as constant texts.
# Inputs: BRIDGE (bridge.js), GUARD (scope_guard.js), PLATFORM_DOMAIN, OUTPUT (the .cpp to write).
if(NOT PLATFORM_DOMAIN MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "platform domain '${PLATFORM_DOMAIN}' is not a plain lower-case host name")
endif()
set(delimiter "vx_js")

function(read_script path out)
  file(READ ${path} text)
  string(REPLACE "@VELMO_PLATFORM_DOMAIN@" "${PLATFORM_DOMAIN}" text "${text}")
  # One trailing line feed belongs to the file, not to the script.
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_script(${BRIDGE} bridge)
read_script(${GUARD} guard)
file(WRITE ${OUTPUT}.tmp "// Generated from src/main/page/js at build time. Do not edit.
#include \"main/page/desktop_init_script.h\"

namespace velmo::page {

const std::string_view BRIDGE_SCRIPT = R\"${delimiter}(${bridge})${delimiter}\";
const std::string_view SCOPE_GUARD_SCRIPT = R\"${delimiter}(${guard})${delimiter}\";
const std::string_view DESKTOP_INIT_SCRIPT = R\"${delimiter}(${bridge}
${guard})${delimiter}\";

}  // namespace velmo::page
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
