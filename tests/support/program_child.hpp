// The real program as a child of a test: `zuvoforge --headless [args]` on a data folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "test_paths.hpp"

extern char** environ;

namespace zuvo::testing {

// The program the tests start: this build's, or the one ZUVO_TEST_PROGRAM names (a release build,
// to see the program's own memory without the sanitizers' quarantine).
inline std::string program_path() {
  const char* other = std::getenv("ZUVO_TEST_PROGRAM");
  return other && *other ? other : ZUVO_BINARY_PATH;
}

// `zuvoforge --headless [args]` on a data folder; its standard error goes to a file. Killed and
// reaped at the end whatever happens.
class Program {
 public:
  Program(const std::filesystem::path& data_dir, std::vector<std::string> args, const std::filesystem::path& stderr_path)
      : stderr_path_(stderr_path) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      if (!entry.starts_with("ZUVO_DATA_DIR=") && !entry.starts_with("ZUVO_OPEN_PATH=")) env.emplace_back(entry);
    }
    env.push_back("ZUVO_DATA_DIR=" + data_dir.string());
    args.insert(args.begin(), {program_path(), "--headless"});
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    EXPECT_EQ(spawned, 0) << std::strerror(spawned) << ": " << stderr_path;
    if (spawned != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // A spawn that failed leaves no pid: kill(-1) would signal every process there is, and
  // waitpid(-1) would reap someone else's child.
  ~Program() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // The exit code once it ended within `limit`; none while it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !exit_code_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_code_;
  }
  std::optional<int> stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return wait(std::chrono::seconds(20));
  }
  std::string stderr_text() const {
    std::ifstream file(stderr_path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path stderr_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace zuvo::testing
