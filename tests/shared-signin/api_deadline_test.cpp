// The sign-in client's time limits, against a server that answers late or stalls (its own
// tests/testenv each, without the platform, so that 127.0.0.1:443 is free or can be blocked).
// Bounds are generous: they tell "waited for the limit" from "gave up at once" and "hung".
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shared-signin/net/api_client.h"

namespace velmo::signin {
namespace {

using namespace std::chrono_literals;

// libcurl keeps its own clock: a limit it enforces can end a fraction of a millisecond before this
// test's clock has counted the whole limit. A call must never end markedly early.
constexpr auto kClockSlack = 50ms;

using Clock = std::chrono::steady_clock;

// The stall server as a child process, killed when the test ends.
class StallServer {
 public:
  explicit StallServer(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"),
                                 const_cast<char*>(VELMO_STALL_SERVER)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // Read up to the end of the "ready" line; the pipe stays open while the server runs.
    ready_fd_ = out[0];
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos) {
      ssize_t n = read(ready_fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      line += c;
    }
    EXPECT_EQ(line, "ready\n") << "stall server did not start";
  }
  ~StallServer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(ready_fd_);
  }

 private:
  pid_t pid_ = -1;
  int ready_fd_ = -1;
};

template <class F>
Clock::duration timed(F f) {
  auto start = Clock::now();
  f();
  return Clock::now() - start;
}

// Runs one call; its error (if any) and how long it took.
struct Timed {
  std::optional<ApiError> error;
  Clock::duration took;
};
template <class F>
Timed timed_call(F f) {
  Timed t;
  t.took = timed([&] {
    auto r = f();
    if (!r) t.error = r.error();
  });
  return t;
}

TEST(ApiDeadline, NoReplyHeadWithinEightSeconds) {
  StallServer server({"--no-head"});
  SigninClient client = build_signin_client();
  auto t = timed_call([&] { return mint_ticket(client, "a"); });
  EXPECT_EQ(t.error, ApiError::Unavailable);
  EXPECT_GE(t.took, 8s - kClockSlack);
  EXPECT_LT(t.took, 12s);
}

TEST(ApiDeadline, BodyHasItsOwnEightSecondsFromTheStartOfItsRead) {
  // The head comes after 6 s, then the body stalls: 6 s + 8 s, more than one 8 s limit overall.
  StallServer server({"--head-delay", "6", "--stall-body"});
  SigninClient client = build_signin_client();
  auto t = timed_call([&] { return refresh_session(client, "r"); });
  EXPECT_EQ(t.error, ApiError::BadReply);
  EXPECT_GE(t.took, 14s - kClockSlack);
  EXPECT_LT(t.took, 19s);
}

TEST(ApiDeadline, LateHeadWithinTheLimitIsFine) {
  StallServer server({"--head-delay", "5"});
  SigninClient client = build_signin_client();
  auto r = mint_ticket(client, "a");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "T-0123456789abcdef");
}

TEST(ApiDeadline, BodiesOfFailedRepliesAreNeverRead) {
  for (const char* status : {"401", "500"}) {
    StallServer server({"--status", status, "--stall-body"});
    SigninClient client = build_signin_client();
    auto t = timed_call([&] { return exchange_ticket(client, "t"); });
    EXPECT_EQ(t.error, std::string(status) == "401" ? ApiError::Refused : ApiError::Unavailable);
    EXPECT_LT(t.took, 3s) << status;
  }
}

TEST(ApiDeadline, LogoutWaitsForTheHeadOnly) {
  {
    StallServer server({"--stall-body"});
    SigninClient client = build_signin_client();
    EXPECT_LT(timed([&] { logout_everywhere(client, "r"); }), 3s);
  }
  StallServer server({"--no-head"});
  SigninClient client = build_signin_client();
  auto took = timed([&] { logout_everywhere(client, "r"); });
  EXPECT_GE(took, 8s - kClockSlack);
  EXPECT_LT(took, 12s);
}

TEST(ApiDeadline, ConnectionWithinFourSeconds) {
  // SYNs to the API's port vanish inside this test's own network namespace; nothing else is
  // touched.
  ASSERT_EQ(std::system("nft add table inet velmo_signin_test && "
                        "nft add chain inet velmo_signin_test out "
                        "'{ type filter hook output priority 0; }' && "
                        "nft add rule inet velmo_signin_test out ip daddr 127.0.0.1 tcp dport 443 "
                        "'tcp flags & (syn | ack) == syn' drop"),
            0);
  SigninClient client = build_signin_client();
  auto t = timed_call([&] { return refresh_session(client, "r"); });
  EXPECT_EQ(t.error, ApiError::Unavailable);
  EXPECT_GE(t.took, 4s - kClockSlack);
  EXPECT_LT(t.took, 7s);
  EXPECT_LT(timed([&] { logout_everywhere(client, "r"); }), 7s);
}

TEST(ApiDeadline, NothingListeningFailsAtOnce) {
  SigninClient client = build_signin_client();
  auto t = timed_call([&] { return mint_ticket(client, "a"); });
  EXPECT_EQ(t.error, ApiError::Unavailable);
  EXPECT_LT(t.took, 3s);
}

}  // namespace
}  // namespace velmo::signin
