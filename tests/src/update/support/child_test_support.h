// Test helpers for commands that start child programs: a scratch directory, stand-in programs
// placed first on PATH that record their argument vectors, and waiting for what a child that is
// not waited for leaves behind.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmo::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& file, const std::string& bytes,
                       mode_t mode = 0644) {
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(file.c_str(), mode);
}

// A stand-in program `dir/name` that appends one record per run to `log`: its arguments, each
// followed by a NUL byte, then the record separator byte 0x1e.
inline void write_recorder(const std::filesystem::path& dir, const std::string& name,
                           const std::filesystem::path& log) {
  write_file(
      dir / name,
      "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '\\036'; } >> '" +
          log.string() + "'\n",
      0755);
}

// The records a recorder wrote, each as its argument vector (without the program name).
inline std::vector<std::vector<std::string>> read_records(const std::filesystem::path& log) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> current;
  std::string arg;
  for (char c : read_file(log)) {
    if (c == '\0') {
      current.push_back(arg);
      arg.clear();
    } else if (c == '\x1e') {
      records.push_back(current);
      current.clear();
    } else {
      arg.push_back(c);
    }
  }
  return records;
}

// Waits up to 10 s for `done()`.
template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Sets PATH for the scope of the object.
class PathGuard {
 public:
  explicit PathGuard(const std::string& path) {
    if (const char* p = std::getenv("PATH")) saved_ = p;
    ::setenv("PATH", path.c_str(), 1);
  }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;
  ~PathGuard() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Children of this process that have ended but were not reaped.
inline std::vector<int> zombie_children() {
  std::vector<int> zombies;
  const int self = static_cast<int>(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == self && state == 'Z') zombies.push_back(std::stoi(name));
  }
  return zombies;
}

}  // namespace velmo::testing
