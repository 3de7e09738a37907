// A terminal the user asked for (a shell, or a program with arguments): the defaults, the limits
// on what a page may ask for, the title, and the session itself.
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
#include "terminals/registry.hpp"
#include "terminals/terminal_event.hpp"
#include "terminals/terminal_info.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::terminals {

struct SpawnRequest {
  // The user's shell (and its usual arguments) when absent or blank.
  std::optional<std::string> shell;
  std::optional<std::vector<std::string>> args;
  // Set (value) or removed (none), in order; names that are empty or hold "=" or NUL are dropped.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // At most 120 characters are kept; the program's file name when absent or blank.
  std::optional<std::string> title;
  std::filesystem::path cwd;
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
  // The sink observes the session instead of being attached to it.
  bool observe = false;
};

// InvalidInput for more than 256 arguments, one over 32 KiB, or more than 512 variables.
Result<TerminalInfo> terminal_spawn(const std::shared_ptr<TerminalRegistry>& registry,
                                    std::atomic<std::uint32_t>& last_id, SpawnRequest request, TerminalSink sink,
                                    const AuditWrite& audit);

// The value of variable `name` of the program's own environment; none for a name no environment
// can hold, an unset variable, or a value that is not UTF-8.
std::optional<std::string> environment_value(const std::string& name);

}  // namespace zuvo::terminals
