// What the terminal commands do to sessions: typing, resizing, attaching, reading, killing and
// removing. Each takes the registry lock only to find and clone, never around I/O.
#pragma once

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "terminals/registry.hpp"
#include "terminals/screen_reading.hpp"

namespace zuvo::terminals {

inline constexpr std::chrono::milliseconds kCleanupDelay{1500};

// Appends an audit row (action, target, detail); failures stay inside.
using AuditWrite = std::function<void(std::string_view action, const std::string& target, const std::string& detail)>;

Status terminal_write_bytes(TerminalRegistry& registry, std::uint32_t id, std::string_view bytes);
Status terminal_resize(TerminalRegistry& registry, std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
Status terminal_kill(const std::shared_ptr<TerminalRegistry>& registry, std::uint32_t id, const AuditWrite& audit);
void terminal_remove(const std::shared_ptr<TerminalRegistry>& registry, std::uint32_t id, const AuditWrite& audit);
std::vector<TerminalInfo> terminal_list(TerminalRegistry& registry);
Result<std::string> terminal_snapshot(TerminalRegistry& registry, std::uint32_t id);
Result<std::vector<std::string>> terminal_screen(TerminalRegistry& registry, std::uint32_t id);
Result<ScreenSnapshot> terminal_screen_lines(TerminalRegistry& registry, std::uint32_t id);
// Sends the replay (mode-restored when trimmed) as the first event on `sink`, then installs it.
Result<TerminalInfo> terminal_attach(TerminalRegistry& registry, std::uint32_t id, TerminalSink sink);
Status terminal_detach(TerminalRegistry& registry, std::uint32_t id);

// The replay wrapped so that a pane starting from it ends up in the program's modes.
std::string mode_restored_replay(const std::string& replay, const ScreenModel& screen);

}  // namespace zuvo::terminals
