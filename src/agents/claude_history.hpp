// Reading back a Claude Code conversation from its own files, in the message shapes live sessions
// produce. Read only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::agents {

// The last 4000 shown lines of the conversation, oldest first, each stamped `timestampMs` when its
// time stamp reads; with `before_ms` the lines stamped at or after it are left out. An id that is
// not a UUID, or a conversation with no file, gives an empty list.
Result<std::vector<nlohmann::json>> transcript_read_claude(const std::filesystem::path& config,
                                                           const std::filesystem::path& cwd,
                                                           std::string_view conversation_id,
                                                           std::optional<std::uint64_t> before_ms);

// "<command-name>/model</command-name><command-args>opus</command-args>" → "/model opus".
std::string claude_command_text(std::string_view text);
// Unix milliseconds of "YYYY-MM-DDTHH:MM:SS[.fff]Z" (or "+00:00"); none for any other form.
std::optional<std::uint64_t> claude_timestamp_ms(std::string_view text);

}  // namespace zuvo::agents
