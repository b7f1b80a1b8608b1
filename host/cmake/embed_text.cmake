# Writes a C++ source that defines `FUNCTION()` returning the bytes of INPUT as a string_view.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P embed_text.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
  "#include \"host/context.h\"\n"
  "namespace host {\nnamespace {\nconstexpr char kText[] = {${bytes} 0};\n}\n"
  "std::string_view ${FUNCTION}() { return std::string_view(kText, ${size}); }\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
