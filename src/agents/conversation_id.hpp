// Conversation ids and per-launch tokens: UUIDs in the 36-character hyphenated form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::agents {

// 8-4-4-4-12 hexadecimal digits with hyphens, in either case.
bool is_conversation_id(std::string_view text);

// A fresh random version-4 UUID, lower case with hyphens.
std::string new_uuid();

// A fresh id for a new conversation when the agent accepts one (`session_id_flag` present).
std::optional<std::string> new_session_id(const std::optional<std::string_view>& session_id_flag);

}  // namespace zuvo::agents
