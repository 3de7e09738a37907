// What Claude Code's own conversation files say about a conversation: whether a resume would find
// any message in it. Read only; every file error counts as no message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::agents {

enum class ConversationState { NoMessages, HasMessages, NotApplicable };

// CLAUDE_CONFIG_DIR when set and not empty, else ~/.claude; none without a home folder.
std::optional<std::filesystem::path> claude_config_dir();

// The name of Claude Code's project folder for `folder`: every character other than an ASCII
// letter or digit becomes one "-".
std::string claude_project_slug(const std::filesystem::path& folder);

// The folders of `config`'s "projects" that are real folders (no links), the working folder's
// own (its slug, ASCII case ignored) first, the others in listing order; empty when unlistable.
std::vector<std::filesystem::path> claude_project_folders(const std::filesystem::path& config,
                                                          const std::filesystem::path& cwd);

// NotApplicable unless `agent_id` is "claude" and a configuration folder can be named. The
// working folder's own project folder is searched first, then every other one; only the first
// 8 MiB of a conversation file are read.
ConversationState claude_conversation_state(std::string_view agent_id, const std::filesystem::path& cwd,
                                            std::string_view conversation_id);

}  // namespace zuvo::agents
