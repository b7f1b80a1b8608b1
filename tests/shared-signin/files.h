// Small helpers for tests on real files: whole-file read and write, and dating a file back.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmo::signin::testing {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Sets a file's modification time to the wall clock now minus `age` (negative: the future);
// `flags` AT_SYMLINK_NOFOLLOW dates a symbolic link itself.
inline void set_age(const std::filesystem::path& p, std::chrono::nanoseconds age, int flags = 0) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - age.count();
  timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000},
                       {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, flags), 0) << p;
}

// Seconds since the file's modification time on the wall clock.
inline double age_seconds(const std::filesystem::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return -1;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
}

}  // namespace velmo::signin::testing
