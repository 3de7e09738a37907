// Turns a description of a program into a registered, running terminal session.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/command_error.hpp"
#include "terminals/output_pipeline.hpp"
#include "terminals/registry.hpp"

namespace zuvo::terminals {

struct TerminalOptions {
  std::optional<std::int64_t> profile_id;
  std::string program;
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::string title;
  // Set (value) or removed (none), in order, on top of the program's own environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::optional<std::string> agent_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> worktree_id;
  std::optional<std::string> hook_token;
  ExitCallback exit_callback;
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
  bool agent = false;
};

// `last_id` is the counter shared with headless sessions; an id is drawn only once the program
// has started.
Result<TerminalInfo> terminal_session_create(const std::shared_ptr<TerminalRegistry>& registry,
                                             std::atomic<std::uint32_t>& last_id, TerminalOptions options,
                                             std::optional<TerminalSink> attached,
                                             std::optional<TerminalSink> observer);

// The child's environment: ours, then the terminal variables, then the caller's entries.
std::vector<std::string> terminal_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& entries);

}  // namespace zuvo::terminals
