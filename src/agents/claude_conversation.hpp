// What Claude Code's own conversation files say about a conversation: whether a resume would find
// any message in it. Read only; every file error counts as no message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::agents {

enum class ConversationState { NoMessages, HasMessages, NotApplicable };

// CLAUDE_CONFIG_DIR when set and not empty, else ~/.claude; none without a home folder.
std::optional<std::filesystem::path> claude_config_dir();

// The name of Claude Code's project folder for `folder`: every character other than an ASCII
// letter or digit becomes one "-".
std::string claude_project_slug(const std::filesystem::path& folder);

// NotApplicable unless `agent_id` is "claude" and a configuration folder can be named. The
// working folder's own project folder is searched first, then every other one; only the first
// 8 MiB of a conversation file are read.
ConversationState claude_conversation_state(std::string_view agent_id, const std::filesystem::path& cwd,
                                            std::string_view conversation_id);

}  // namespace zuvo::agents
