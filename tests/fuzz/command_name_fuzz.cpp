// The dispatcher's name matching. Property: a name finds a command exactly when it is one of the
// table's names, byte for byte, and then it finds that row.
#include "fuzz_check.h"
#include "main/commands/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = fuzz::text_of(data, size);
  const velmo::commands::Command* expected = nullptr;
  for (const velmo::commands::Command& c : velmo::commands::command_table()) {
    if (c.name == name) expected = &c;
  }
  FUZZ_CHECK(velmo::commands::find_command(name) == expected, "\"" + fuzz::escaped(name) + "\"");
  return 0;
}
