// The fixed table of command names the pages may call.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace zuvo::commands {

struct CommandEntry {
  std::string_view name;
  bool main_thread;  // runs synchronously on the main thread
};

inline constexpr std::size_t kCommandCount = 225;

std::span<const CommandEntry> command_table();
// Exact, case-sensitive lookup; no allocation.
std::optional<std::size_t> command_index(std::string_view name);

}  // namespace zuvo::commands
