#include "main/process/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/fd.h"

namespace velmo::process {

namespace {

// Everything the child needs, made before the fork: the shell has other threads, so between fork
// and exec the child may only make async-signal-safe calls (no allocation, no locks).
struct Launch {
  std::vector<std::string> candidates;  // paths to try in order (the PATH lookup's result)
  std::vector<const char*> candidate_ptrs;
  std::vector<char*> argv;
  int exec_fd = -1;   // start this open file instead of the candidates
  vx::Fd null;        // /dev/null for standard output and error, when quiet
  int max_fd = 1024;  // for the close-on-exec sweep on kernels without close_range's flag
};

// The paths execvp would try for `program`: itself when it holds a "/", else each PATH entry (an
// empty one meaning the working directory) joined with it. PATH is read afresh on every start.
std::vector<std::string> candidates_for(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  if (program.empty()) return {};
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "/bin:/usr/bin";
  std::vector<std::string> out;
  for (;;) {
    const auto colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    out.push_back((dir.empty() ? std::string(".") : std::string(dir)) + "/" + program);
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return out;
}

// A NUL inside an argument would silently cut it short; such a start fails instead.
vx::Status check_argv(const std::vector<std::string>& argv) {
  if (argv.empty()) return vx::err("no program");
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return vx::err("argument contains a NUL byte");
  }
  return {};
}

vx::Result<Launch> prepare(const std::vector<std::string>& argv, bool quiet, int exec_fd) {
  if (auto s = check_argv(argv); !s) return vx::err(s.error());
  Launch l;
  l.exec_fd = exec_fd;
  if (exec_fd < 0) l.candidates = candidates_for(argv.front());
  for (const auto& c : l.candidates) l.candidate_ptrs.push_back(c.c_str());
  for (const auto& a : argv) l.argv.push_back(const_cast<char*>(a.c_str()));
  l.argv.push_back(nullptr);
  if (quiet) {
    l.null = vx::Fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!l.null.valid()) return vx::err(std::string("/dev/null: ") + std::strerror(errno));
  }
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    l.max_fd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
  }
  return l;
}

[[noreturn]] void report_and_exit(int report_fd, int error) {
  (void)::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// The child's side, up to the exec. Only async-signal-safe calls from here on.
[[noreturn]] void exec_child(const Launch& l, int report_fd) {
  sigset_t none;
  sigemptyset(&none);
  (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (l.null.valid() &&
      (::dup2(l.null.get(), STDOUT_FILENO) < 0 || ::dup2(l.null.get(), STDERR_FILENO) < 0)) {
    report_and_exit(report_fd, errno);
  }
  // No descriptor of the shell beyond the standard three reaches the program (the report pipe
  // closes at the exec, which is how the parent learns that it succeeded).
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < l.max_fd; ++fd) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (l.exec_fd >= 0) {
    // Kept open across the exec: a script's interpreter reads the script through it.
    if (::fcntl(l.exec_fd, F_SETFD, 0) != 0) report_and_exit(report_fd, errno);
    ::fexecve(l.exec_fd, l.argv.data(), environ);
    report_and_exit(report_fd, errno);
  }
  // As execvp, minus its retry of an ENOEXEC file through /bin/sh.
  bool denied = false;
  for (const char* candidate : l.candidate_ptrs) {
    ::execve(candidate, l.argv.data(), environ);
    switch (errno) {
      case EACCES:
        denied = true;
        continue;
      case ENOENT:
      case ENOTDIR:
      case ESTALE:
      case ENODEV:
      case ETIMEDOUT:
        continue;
      default:
        report_and_exit(report_fd, errno);
    }
  }
  report_and_exit(report_fd, denied ? EACCES : ENOENT);
}

std::string failure(const std::vector<std::string>& argv, int error) {
  return argv.front() + ": " + std::strerror(error);
}

// The child's exec failure from the report pipe, 0 when the exec happened.
int read_report(const vx::Fd& report) {
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(report.get(), &error, sizeof error);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

struct Pipe {
  vx::Fd read, write;
};

vx::Result<Pipe> report_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return vx::err(std::strerror(errno));
  return Pipe{vx::Fd(fds[0]), vx::Fd(fds[1])};
}

vx::Status start(const std::vector<std::string>& argv, bool quiet, int exec_fd) {
  auto launch = prepare(argv, quiet, exec_fd);
  if (!launch) return vx::err(launch.error());
  auto pipe = report_pipe();
  if (!pipe) return vx::err(pipe.error());
  const pid_t middle = ::fork();
  if (middle < 0) return vx::err(std::strerror(errno));
  if (middle == 0) {
    const pid_t program = ::fork();
    if (program < 0) report_and_exit(pipe->write.get(), errno);
    if (program == 0) exec_child(*launch, pipe->write.get());
    ::_exit(0);
  }
  (void)pipe->write.close();
  (void)wait_for(middle);
  if (const int error = read_report(pipe->read)) return vx::err(failure(argv, error));
  return {};
}

}  // namespace

vx::Result<bool> run_and_wait(const std::vector<std::string>& argv, bool quiet) {
  auto launch = prepare(argv, quiet, -1);
  if (!launch) return vx::err(launch.error());
  auto pipe = report_pipe();
  if (!pipe) return vx::err(pipe.error());
  const pid_t pid = ::fork();
  if (pid < 0) return vx::err(std::strerror(errno));
  if (pid == 0) exec_child(*launch, pipe->write.get());
  (void)pipe->write.close();
  const int error = read_report(pipe->read);
  const int status = wait_for(pid);
  if (error) return vx::err(failure(argv, error));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

vx::Status start_detached(const std::vector<std::string>& argv, bool quiet) {
  return start(argv, quiet, -1);
}

vx::Status start_detached_fd(int fd, const std::vector<std::string>& argv, bool quiet) {
  if (fd < 0) return vx::err(std::strerror(EBADF));
  return start(argv, quiet, fd);
}

}  // namespace velmo::process
