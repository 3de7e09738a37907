// The command wrappers of each area, one function per file of src/commands.
#pragma once

#include <span>

#include "commands/dispatcher.hpp"

namespace zuvo::commands {

// The spans are views, so the bindings behind them must outlive the call; areas keep them in
// static or namespace-scope arrays. A new area needs a declaration here and a line in
// all_bindings, as a declaration alone leaves its commands out of the table.
std::span<const Binding> app_core_commands();
std::span<const Binding> settings_commands();
std::span<const Binding> audit_commands();
std::span<const Binding> stats_commands();
std::span<const Binding> window_commands();
std::span<const Binding> background_commands();
std::span<const Binding> workspace_commands();
std::span<const Binding> fs_commands();
std::span<const Binding> listing_commands();
std::span<const Binding> media_commands();
std::span<const Binding> terminal_commands();
std::span<const Binding> agent_commands();
std::span<const Binding> agent_detect_commands();
std::span<const Binding> git_commands();
std::span<const Binding> github_commands();
std::span<const Binding> search_commands();
// Brings export_save along with the bookmark commands.
std::span<const Binding> bookmark_commands();
std::span<const Binding> memory_commands();
std::span<const Binding> roster_commands();
// Covers the files handed to a chat as well as its sessions.
std::span<const Binding> chat_commands();
std::span<const Binding> worktree_commands();
std::span<const Binding> composer_commands();
std::span<const Binding> tool_commands();
// Brings preview_save_shot too, which works without a running browser.
std::span<const Binding> browser_commands();
std::span<const Binding> agent_browser_commands();
std::span<const Binding> vantor_commands();
std::span<const Binding> dictation_commands();
std::span<const Binding> voice_commands();
std::span<const Binding> plugin_commands();
std::span<const Binding> extension_commands();
std::span<const Binding> update_commands();
std::span<const Binding> lsp_commands();
std::span<const Binding> exthost_commands();

}  // namespace zuvo::commands
