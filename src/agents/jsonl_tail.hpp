// The end of a conversation file, one line at a time: the last 24 MiB at most, read while its
// writer may still append.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::agents {

inline constexpr std::uint64_t kConversationTail = 24ull * 1024 * 1024;

// Hands on complete lines without their line feed (and a carriage return before it), the last
// line first, until on_line returns false; a history keeps only its newest lines, so the older ones
// of a long file are never parsed. A file longer than 24 MiB is read from 24 MiB before its end
// and the cut first line is skipped; a last line without a line feed is still being written and is
// skipped too. Every line of that tail is checked before any is handed on. False when the file
// does not exist; Io when it cannot be read or a line is not UTF-8.
Result<bool> read_jsonl_tail(const std::filesystem::path& file, const std::function<bool(std::string_view)>& on_line);

}  // namespace zuvo::agents
