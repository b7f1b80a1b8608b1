// Sign-out everywhere and the two command-line modes, against a real gnome-keyring and (where
// the suite's environment has it) the local platform. The modes run as real processes.
// Suites and environments (CMakeLists.txt): SignOut and Modes with --platform; ModesOffline
// without the platform; ModesNoVault with --no-secret-service; SignOutLocked in its own one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "keyring_probe.h"
#include "platform_control.h"
#include "scratch_dir.h"
#include "shared-signin/marker.h"
#include "shared-signin/net/sign_out.h"
#include "shared-signin/store.h"

namespace velmo::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Checks sign_out_shared by calling it in process, and the two command-line modes by starting a
// probe program and comparing its exit status and output. A fixture gives each test a fresh
// directory through VELMO_SIGNIN_DIR, which child processes inherit, and clears the keyring item
// afterwards. Tests usually store or plant a record, sign out, and then look at four traces: the
// keyring item, the signed-out marker, the lock file and the logout requests the platform
// received.
const std::string kToken = "Refresh.Token-0123456789~";

// The user must satisfy the rules of SharedRecord::create, because the result is dereferenced
// unchecked. A failed ASSERT leaves only this helper; the calling test carries on and fails at its
// own checks.
void store_valid(const std::string& user = "acct") {
  ASSERT_TRUE(store_record_json(store_ids(), SharedRecord::create(user, kToken)->to_json()));
}

bool platform_present() {
  return std::getenv("VELMO_PLATFORM_CONTROL") != nullptr;
}

// Logout requests the platform saw since `since` (none when there is no platform).
std::vector<nlohmann::json> logouts(long since) {
  std::vector<nlohmann::json> out;
  // Without a platform the list is empty, so a check that nothing was sent holds trivially there.
  if (!platform_present()) return out;
  for (auto& r : testing::requests_since(since)) {
    if (r["path"] == "/api/auth/logout") out.push_back(r);
  }
  return out;
}

// googletest builds a new fixture object for each test, so scratch_ exists before SetUp points the
// environment at it and is deleted only after TearDown. The keyring lives outside the test process
// and keeps its items between tests, which is why TearDown clears them. Setting VELMO_KEEP_ITEMS
// leaves them in place.
class WithDir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform_present()) testing::reset_platform();
    setenv("VELMO_SIGNIN_DIR", scratch_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELMO_SIGNIN_DIR");
    if (std::getenv("VELMO_KEEP_ITEMS") == nullptr) {
      [[maybe_unused]] int rc =
          testing::run_shell("secret-tool clear service ir.velmo.desktop.signin 2>/dev/null");
    }
  }
  const fs::path& dir() const { return scratch_.path(); }
  bool lock_file_exists() const { return fs::exists(dir() / "device.lock"); }

  testing::ScratchDir scratch_;
};

using SignOut = WithDir;

TEST_F(SignOut, RemovesTheRecordTellsThePlatformAndWritesTheMarker) {
  store_valid();
  testing::canned("/api/auth/logout", {{"status", 204}});
  SharedSignin context = make_shared_signin();
  // The directory comes from the variable set in SetUp; the timeout is what the busy test below
  // measures against.
  EXPECT_EQ(context.directory, dir());
  EXPECT_EQ(context.lock_timeout, 3s);
  const auto before = now_ms();
  auto result = sign_out_shared(context);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_TRUE(testing::probe_items().empty());
  EXPECT_GE(read_signed_out_at(dir()), before);
  EXPECT_FALSE(lock_file_exists());
  auto sent = logouts(0);
  ASSERT_EQ(sent.size(), 1u);
  // Compares the whole body as text, so the order of the members and the absence of blanks matter
  // too.
  EXPECT_EQ(sent[0]["body"], R"({"everywhere":true,"refreshToken":")" + kToken + R"("})");

  // A second sign-out finds nothing, sends nothing, and still moves the marker on.
  const auto first = read_signed_out_at(dir());
  auto again = sign_out_shared(context);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  // The marker must grow even when both sign-outs fall in the same millisecond: if the first wrote
  // 1000, the second has to leave at least 1001.
  EXPECT_GE(read_signed_out_at(dir()), first + 1);
  EXPECT_EQ(logouts(0).size(), 1u);
  EXPECT_FALSE(lock_file_exists());
}

TEST_F(SignOut, EndsTheAccountsSessionsOnThePlatform) {
  // Gives the platform an account with the same token that store_valid puts in the record, so the
  // logout request has a session to end.
  testing::control_post("signin", {{"account", {{"user_id", "acct"}, {"refresh_token", kToken}}}});
  store_valid();
  SharedSignin context = make_shared_signin();
  auto result = sign_out_shared(context);
  ASSERT_TRUE(result && *result);
  // Posting an empty object changes no account here and is used to read the state back.
  auto state = testing::control_post("signin", nlohmann::json::object());
  EXPECT_TRUE(state["accounts"]["acct"]["refresh"].empty()) << state.dump();
  ASSERT_EQ(state["logouts"].size(), 1u);
  EXPECT_EQ(state["logouts"][0]["user_id"], "acct");
  EXPECT_EQ(state["logouts"][0]["everywhere"], true);
}

TEST_F(SignOut, AnInvalidStoredTextIsRemovedWithoutARequest) {
  testing::plant("default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}},
                 R"({"v":2})");
  SharedSignin context = make_shared_signin();
  auto result = sign_out_shared(context);
  ASSERT_TRUE(result);
  // False means no valid record was found, although an item was removed. The marker is still
  // written, but with no readable token there is nothing to send.
  EXPECT_FALSE(*result);
  EXPECT_TRUE(testing::probe_items().empty());
  EXPECT_GT(read_signed_out_at(dir()), 0);
  EXPECT_TRUE(logouts(0).empty());
}

// Telling the platform is best effort: an error status and a dropped connection both leave the
// result true and the record gone.
TEST_F(SignOut, AFailingPlatformChangesNothing) {
  for (nlohmann::json reply : {nlohmann::json{{"status", 500}}, nlohmann::json{{"close", true}}}) {
    // Sign-out removes the record, so each pass has to store one again.
    testing::reset_platform();
    testing::canned("/api/auth/logout", reply);
    store_valid();
    SharedSignin context = make_shared_signin();
    auto result = sign_out_shared(context);
    ASSERT_TRUE(result) << reply.dump();
    EXPECT_TRUE(*result);
    EXPECT_TRUE(testing::probe_items().empty());
  }
}

// Busy must be decided before anything is touched: the item, the missing marker and the other
// holder's lock file are the same afterwards.
TEST_F(SignOut, BusyWhenTheLockIsHeldElsewhere) {
  store_valid();
  std::ofstream(dir() / "device.lock") << "1\n";  // a live holder: fresh, never released
  SharedSignin context = make_shared_signin();
  auto start = Clock::now();
  auto result = sign_out_shared(context);
  auto took = Clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SigninError::Busy);
  EXPECT_EQ(result.error().word(), "busy");
  // Sign-out has to wait out the full lock timeout before giving up; the upper bound leaves two
  // seconds for a slow machine.
  EXPECT_GE(took, 3s);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(testing::probe_items().size(), 1u);
  // Zero is what the reader gives when no marker has been written.
  EXPECT_EQ(read_signed_out_at(dir()), 0);
  EXPECT_TRUE(logouts(0).empty());
  EXPECT_TRUE(lock_file_exists()) << "someone else's lock stays";

  // A directory that cannot be made is "busy" too.
  fs::remove(dir() / "device.lock");
  std::ofstream(dir() / "file") << "";
  // The parent of this path is a regular file, so creating the directory fails whatever the user's
  // permissions are.
  context.directory = dir() / "file" / "sub";
  auto blocked = sign_out_shared(context);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind, SigninError::Busy);
}

// In an environment of its own: the login collection stays locked.
TEST_F(SignOut, LockedStoreIsNoVaultAndChangesNothing) {
  // The record has to be stored first, since writing to a locked collection is refused.
  store_valid();
  testing::lock_login_collection();
  SharedSignin context = make_shared_signin();
  auto result = sign_out_shared(context);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().word(), "no-vault");
  // The lock file must be gone on this failure path as well, or the next sign-out would find it.
  EXPECT_FALSE(lock_file_exists());
  EXPECT_EQ(read_signed_out_at(dir()), 0);
  EXPECT_EQ(testing::probe_items().size(), 1u);
}

TEST(SigninErrorWords, AreWhatPagesAndTheCommandLineShow) {
  EXPECT_EQ(SigninError::busy().word(), "busy");
  EXPECT_EQ(SigninError::refused().word(), "refused");
  EXPECT_EQ(SigninError::no_vault().word(), "no-vault");
  EXPECT_EQ(SigninError::with_word("bad-token").word(), "bad-token");
  // A refusal by the API keeps its own kind, while the other two API errors are checked by the
  // word they show.
  EXPECT_EQ(SigninError::from_api(ApiError::Refused).kind, SigninError::Refused);
  EXPECT_EQ(SigninError::from_api(ApiError::Unavailable).word(), "unavailable");
  EXPECT_EQ(SigninError::from_api(ApiError::BadReply).word(), "bad-reply");
}

// ---- the command-line modes as processes ----

struct Outcome {
  // Stays -1 when the process did not exit by itself, for example when a signal ended it.
  int status = -1;
  std::string out, err;
};

// Reads until end of file and then closes fd, so the caller must not use it again. End of file
// comes only when no process holds the write end open.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs the probe with `args`; with `closed_streams`, its output pipes have no reader.
Outcome run_probe(std::vector<std::string> args, bool closed_streams = false) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  if (closed_streams) {
    // Closed before the fork, so neither process has a reader and a write by the probe fails with
    // EPIPE or raises SIGPIPE.
    close(out[0]);
    close(err[0]);
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Streams 1 and 2 now refer to the pipes, so the original descriptors are spare.
    for (int fd : {out[1], err[1]}) close(fd);
    if (!closed_streams) {
      close(out[0]);
      close(err[0]);
    }
    // The pointers refer to the strings in args, which stay alive until execv replaces the
    // process.
    std::vector<char*> argv = {const_cast<char*>(VELMO_MODES_PROBE)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process; 127 is the shell's status for a command that could not be run.
    _exit(127);
  }
  // The parent must drop its write ends before draining, or drain would never see end of file.
  close(out[1]);
  close(err[1]);
  Outcome o;
  if (!closed_streams) {
    o.out = drain(out[0]);
    o.err = drain(err[0]);
  }
  int status = 0;
  // Waiting comes after draining, because a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

using Modes = WithDir;

TEST_F(Modes, StateLineFollowsTheStoreNotTheSwitch) {
  // The probe inherits this value, and the line must still follow what is stored.
  setenv("VELMO_SHARED_SIGNIN", "0", 1);
  struct Case {
    std::function<void()> arrange;
    std::string line;
  };
  const Case cases[] = {
      {[] {}, "shared sign-in: signed out\n"},
      {[] { store_valid(); }, "shared sign-in: signed in\n"},
      {[] {
         testing::plant("default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}},
                        R"({"v":1,"user_id":"a b","refresh_token":")" + kToken + R"("})");
       },
       "shared sign-in: signed out\n"},
      {[] {
         testing::plant("default", {{"service", "ir.velmo.desktop.signin"}, {"username", "shared"}},
                        "{");
       },
       "shared sign-in: signed out\n"},
  };
  for (const auto& c : cases) {
    // TearDown runs once after the whole loop, so each case clears the item left by the one
    // before.
    [[maybe_unused]] int rc =
        testing::run_shell("secret-tool clear service ir.velmo.desktop.signin");
    c.arrange();
    auto o = run_probe({"--velmo-signin-state"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, c.line);
    EXPECT_EQ(o.err, "");
  }
  unsetenv("VELMO_SHARED_SIGNIN");
  EXPECT_FALSE(lock_file_exists());
  EXPECT_TRUE(logouts(0).empty()) << "the state query never contacts the platform";
}

TEST_F(Modes, StateWinsOverSignOut) {
  store_valid();
  // The state option comes last and after a stray argument, so the result does not hinge on its
  // position. The record and the marker show that no sign-out ran.
  auto o = run_probe({"--velmo-signout", "x", "--velmo-signin-state"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "shared sign-in: signed in\n");
  EXPECT_EQ(testing::probe_items().size(), 1u);
  EXPECT_EQ(read_signed_out_at(dir()), 0);
}

TEST_F(Modes, SignOutLines) {
  testing::canned("/api/auth/logout", {{"status", 500}});
  store_valid();
  auto removed = run_probe({"--velmo-signout"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_EQ(removed.err, "");
  EXPECT_TRUE(testing::probe_items().empty());
  const auto first = read_signed_out_at(dir());
  EXPECT_GT(first, 0);

  auto none = run_probe({"--velmo-signout"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "shared sign-in: signed out (no record)\n");
  EXPECT_GT(read_signed_out_at(dir()), first);
  // Only the first run had a token to send, and the platform's error reply did not change its
  // status or its line.
  EXPECT_EQ(logouts(0).size(), 1u);
}

// A probe killed by SIGPIPE would give -1 here, so these checks also require it to survive the
// failed write. The hand-made lock file then turns the same command into status 2.
TEST_F(Modes, StatusesStayWhenNobodyReadsTheLine) {
  EXPECT_EQ(run_probe({"--velmo-signin-state"}, /*closed_streams=*/true).status, 0);
  EXPECT_EQ(run_probe({"--velmo-signout"}, true).status, 0);
  std::ofstream(dir() / "device.lock") << "1\n";
  EXPECT_EQ(run_probe({"--velmo-signout"}, true).status, 2);
}

TEST_F(Modes, SignOutBusy) {
  store_valid();
  std::ofstream(dir() / "device.lock") << "1\n";
  auto o = run_probe({"--velmo-signout"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "shared sign-in: sign-out failed (busy)\n");
  EXPECT_EQ(testing::probe_items().size(), 1u);
}

// Without the platform: 127.0.0.1:443 refuses connections.
using ModesOffline = WithDir;

TEST_F(ModesOffline, SignOutSucceedsWithoutThePlatform) {
  store_valid();
  auto o = run_probe({"--velmo-signout"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_TRUE(testing::probe_items().empty());
}

// With --no-secret-service.
using ModesNoVault = WithDir;

// The two modes treat a missing vault differently: the state query reports signed out with status
// 0, while sign-out may not claim success and returns 2 without writing a marker.
TEST_F(ModesNoVault, StateReadsAsSignedOutAndSignOutFails) {
  auto state = run_probe({"--velmo-signin-state"});
  EXPECT_EQ(state.status, 0);
  EXPECT_EQ(state.out, "shared sign-in: signed out\n");
  auto out = run_probe({"--velmo-signout"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "shared sign-in: sign-out failed (no-vault)\n");
  EXPECT_FALSE(lock_file_exists());
  EXPECT_EQ(read_signed_out_at(dir()), 0);
}

}  // namespace
}  // namespace velmo::signin
