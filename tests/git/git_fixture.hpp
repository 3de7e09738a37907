// Real repositories in temporary folders for the git tests: no user or system configuration, a
// fixed identity and fixed dates, so that every run sees the same git.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/scoped_env.hpp"

namespace zuvo::testing {

struct GitIdentity {
  ScopedEnvVar global{"GIT_CONFIG_GLOBAL", "/dev/null"};
  ScopedEnvVar nosystem{"GIT_CONFIG_NOSYSTEM", "1"};
  ScopedEnvVar author{"GIT_AUTHOR_NAME", "Ada Tester"};
  ScopedEnvVar author_email{"GIT_AUTHOR_EMAIL", "ada@example.com"};
  ScopedEnvVar committer{"GIT_COMMITTER_NAME", "Ada Tester"};
  ScopedEnvVar committer_email{"GIT_COMMITTER_EMAIL", "ada@example.com"};
  ScopedEnvVar author_date{"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"};
  ScopedEnvVar committer_date{"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"};
};

struct ShellResult {
  int code = -1;
  std::string out;  // standard output and error together
};

// Runs `script` with /bin/sh in `cwd`; for setting repositories up, never for the code under test.
inline ShellResult sh(const std::filesystem::path& cwd, const std::string& script) {
  std::string command = "cd '" + cwd.string() + "' && { " + script + "\n} 2>&1";
  ShellResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Fails the test when the set-up script fails.
inline std::string must(const std::filesystem::path& cwd, const std::string& script) {
  auto result = sh(cwd, script);
  EXPECT_EQ(result.code, 0) << script << "\n" << result.out;
  return result.out;
}

inline void put(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that fails while it is read (the /proc file of a process that has just ended) reads as
// what came before the failure, as a missing one reads as empty.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// A new repository on branch main in `dir` (created), optionally with a first commit of a.txt.
inline void make_repo(const std::filesystem::path& dir, bool first_commit = true) {
  std::filesystem::create_directories(dir);
  must(dir, "git init -q -b main .");
  if (first_commit) must(dir, "printf 'one\\n' > a.txt && git add a.txt && git commit -qm first");
}

}  // namespace zuvo::testing
