// The publisher's command-line tool, run as a publisher would.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/child_test_support.h"
#include "support/update_test_key.h"

namespace {

using namespace velmo::testing;

struct ToolRun {
  int status;
  std::string output;  // standard output and error
};

ToolRun run_tool(const std::string& args) {
  std::string command = std::string(VELMO_SIGN_UPDATE_TOOL) + " " + args + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(SignTool, KeysSigningAndVerifying) {
  TempDir dir;
  const auto pem = (dir / "publisher.pem").string();
  const ToolRun made = run_tool("keygen " + pem);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(run_tool("public-key " + pem).output, made.output);
  EXPECT_EQ(run_tool("keygen " + pem).status, 1);  // never overwrites a key
  const std::string key = made.output.substr(0, made.output.size() - 1);

  write_file(dir / "in.AppImage", "installer bytes");
  const auto in = (dir / "in.AppImage").string(), out = (dir / "out.AppImage").string();
  ASSERT_EQ(run_tool("sign " + pem + " " + in + " " + out).status, 0);
  EXPECT_EQ(run_tool("verify " + key + " " + out).output, "signed installer of 15 bytes\n");
  EXPECT_EQ(run_tool("verify " + test_key_setting() + " " + out).output,
            "velmo-sign-update: update signature invalid\n");
  EXPECT_EQ(run_tool("verify " + key + " " + in).output,
            "velmo-sign-update: update signature missing\n");
  EXPECT_EQ(run_tool("sign " + test_private_key().string() + " " + in + " " + out).status, 0);
  EXPECT_EQ(run_tool("verify " + test_key_setting() + " " + out).status, 0);
  EXPECT_EQ(run_tool("sign").status, 64);
}

}  // namespace
