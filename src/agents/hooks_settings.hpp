// The settings file that points Claude Code's HTTP hooks at the loopback hooks receiver. One file
// per receiver port, shared by every launch of this run. It names the token's environment variable
// and never holds a token itself.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::agents {

inline constexpr std::string_view kHookTokenVariable = "ZUVO_HOOK_TOKEN";

// The hook events the file subscribes to, in the program's table order.
inline constexpr std::array<std::string_view, 16> kHookEvents = {
    "UserPromptSubmit", "PreToolUse",   "PermissionRequest", "PermissionDenied", "PostToolUse", "PostToolUseFailure",
    "Notification",     "Elicitation",  "ElicitationResult", "SubagentStart",    "SubagentStop", "PreCompact",
    "PostCompact",      "Stop",         "StopFailure",       "SessionEnd"};

// "claude-hooks-<port>.json".
std::string hooks_settings_file_name(std::uint16_t port);
// The folder "hooks" of the data folder.
std::filesystem::path hooks_settings_dir(const std::filesystem::path& data_dir);

// The file's exact bytes: sorted keys, two-space indentation, no final line break.
std::string hooks_settings_content(std::uint16_t port);

// Makes sure the file holds the current content and answers its path; none when it cannot be
// written (the launch then goes without hooks). Rewrites only when the bytes differ, through a
// private temporary file renamed over it, so a reader never sees half a file.
std::optional<std::filesystem::path> hooks_settings_ensure(const std::filesystem::path& data_dir, std::uint16_t port);

}  // namespace zuvo::agents
