// The engine step of a chat start: which of the two machine-readable engines runs the agent, the
// arguments of Claude Code's resident process, and the settings every Codex turn reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agents/codex_turn_state.hpp"
#include "agents/launch_plan.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

enum class ChatEngine { StreamJson, CodexExec };

struct ChatEngineChoice {
  ChatEngine engine = ChatEngine::StreamJson;
  std::vector<std::string> args;  // Claude Code only; Codex turns build their own
};

// The seven arguments every Claude Code chat starts with, in order.
const std::vector<std::string>& claude_chat_fixed_args();

// "claude": the fixed arguments then the catalogue's own for the plan (task and name left out).
// "codex": the Codex checks, no arguments. Any other agent: InvalidInput naming it. `fork` is the
// caller's request, which the plan may have dropped when nothing was found to copy.
Result<ChatEngineChoice> chat_engine_args(const LaunchPlan& plan, bool fork, bool resume);

// The sandbox value and plan note of a Codex mode (neither without a mode or mode arguments).
std::pair<std::optional<std::string>, std::optional<std::string>> codex_sandbox_for_mode(
    const AgentCatalogueEntry& entry, std::optional<AgentMode> mode);
// The bare effort word; none without an effort or an effort prefix.
std::optional<std::string> codex_effort_value(const AgentCatalogueEntry& entry, std::optional<ReasoningEffort> effort);
// The brief (kept only on a new conversation) and the task, each only when not blank.
std::optional<std::string> codex_first_prompt(const LaunchPlan& plan);
// CODEX_HOME when set and not empty, else $HOME/.codex; none without HOME.
std::optional<std::filesystem::path> codex_home();
// The data folder's chats/codex.
std::filesystem::path codex_transcript_dir(const std::filesystem::path& data_dir);

// Turn settings of a new Codex session (browser-tools arguments and environment are the caller's).
CodexExecOptions codex_turn_settings(const LaunchPlan& plan, const std::filesystem::path& data_dir);

}  // namespace zuvo::agents
