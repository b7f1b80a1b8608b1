/*
 * Checks that set_env_to_one leaves the variable at "1" and that a name the system refuses ends
 * the process with a message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "main/app/shell_main.h"

namespace velmo::app {
namespace {

TEST(SetEnvToOne, SetsTheVariable) {
  ::unsetenv("VELMO_SHELL_TEST_VARIABLE");
  // The variable was just removed, so an inherited value cannot pass the check.
  set_env_to_one("VELMO_SHELL_TEST_VARIABLE");
  ASSERT_NE(std::getenv("VELMO_SHELL_TEST_VARIABLE"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VELMO_SHELL_TEST_VARIABLE")), "1");
}

TEST(SetEnvToOneDeathTest, ARefusedVariableStopsTheProcessNamingItAndTheValue) {
  // The system refuses names with "=" in them.
  EXPECT_DEATH(set_env_to_one("BAD=NAME"), "BAD=NAME.*\"1\"");
}

}  // namespace
}  // namespace velmo::app
