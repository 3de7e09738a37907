// Our own record of Codex conversations: one JSON line per shown message, in the transcripts
// folder under the conversation id, and its reader. Also the two Codex-only entries into the
// message handling that go with the record. Writers hold the session's Codex state lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/chat_registry.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

inline constexpr std::size_t kHistoryLimit = 4000;

// Records one message (users', assistants', results and notes; nothing else) with `timestampMs`.
// Without a usable conversation id it waits and is written ahead of the next one that has one. A
// failed write is a kept stderr event "ZUVOFORGE could not record the conversation: ...".
void transcript_record(SessionShared& shared, CodexTurnState& codex, nlohmann::json message);
// The message handling, then the record.
void stream_line_process(SessionShared& shared, CodexTurnState& codex, nlohmann::json message);
// Forgets the conversation and what waits to be written; the view sees the reset and a "clear"
// result, and the state "idle" once more when that is where the session is.
void stream_conversation_reset(SessionShared& shared, CodexTurnState& codex);

// The last 4000 recorded messages in file order; with `before_ms` only objects stamped earlier.
// A missing file is an empty list.
Result<std::vector<nlohmann::json>> transcript_read_own(const std::filesystem::path& file,
                                                        std::optional<std::uint64_t> before_ms);

}  // namespace zuvo::agents
