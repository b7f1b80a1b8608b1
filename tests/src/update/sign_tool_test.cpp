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

// Signing a file onto itself (by its own name or another path to it) would empty it before it is
// read: the tool refuses and the installer stays as it was.
TEST(SignTool, RefusesToOverwriteItsInput) {
  TempDir dir;
  write_file(dir / "in.deb", "installer bytes");
  std::filesystem::create_symlink(dir / "in.deb", dir / "link.deb");
  const std::string pem = test_private_key().string(), in = (dir / "in.deb").string();
  for (const std::string& out : {in, (dir / "link.deb").string()}) {
    const ToolRun run = run_tool("sign " + pem + " " + in + " " + out);
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_EQ(run.output, "velmo-sign-update: " + out + ": is the input file\n");
    EXPECT_EQ(read_file(dir / "in.deb"), "installer bytes") << out;
  }
}

}  // namespace
