/*
 * Turns a launch plan into what its engine needs, choosing by the catalogue id. A "claude" plan
 * gives a full argument list; a "codex" plan is only checked here, and its settings and first
 * prompt come from separate functions. The sandbox and effort lookups also serve the controls of a
 * running session, so a later change yields the same values as a launch. Nothing here starts a
 * process or touches a session.
 */
#include "agents/chat_engine.hpp"

#include <cstdlib>

#include "chat_files/model_name.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::agents {

namespace {

constexpr std::string_view kSandboxPrefix = "--sandbox=";

// Absent, empty and white-space text all count as nothing to say.
bool has_words(const std::optional<std::string>& text) { return text && !is_blank(*text); }

// Keeps unset (none) apart from set but empty (""), and copies the text at once because a later
// change of the environment may invalidate the pointer.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Built once on first use; the reference stays valid for the life of the process, so callers copy
// the list before adding to it.
const std::vector<std::string>& claude_chat_fixed_args() {
  static const std::vector<std::string> kArgs = {
      "--print",   "--output-format=stream-json", "--input-format=stream-json", "--verbose",
      "--replay-user-messages", "--include-partial-messages", "--permission-prompt-tool=stdio"};
  return kArgs;
}

Result<ChatEngineChoice> chat_engine_args(const LaunchPlan& plan, bool fork, bool resume) {
  const auto& entry = *plan.entry;
  if (entry.id == "codex") {
    if (fork) return fail(CommandError::invalid_input("Codex cannot copy a conversation"));
    // A request to resume without an id, such as "the last one", is refused here.
    if (resume && !plan.options.conversation_id) {
      return fail(CommandError::invalid_input("in the chat view Codex resumes a conversation by its id only"));
    }
    if (plan.options.model && !chat_files::valid_model_name(*plan.options.model)) {
      return fail(CommandError::invalid_input("not a model name: " + *plan.options.model));
    }
    return ChatEngineChoice{ChatEngine::CodexExec, {}};
  }
  if (entry.id != "claude") {
    return fail(CommandError::invalid_input(std::string(entry.name) +
                                            " has no structured mode ZUVO can use; it runs in a terminal"));
  }
  // A copy, so the plan itself keeps its task and name for other readers.
  AgentCommandOptions options = plan.options;
  options.task.reset();  // the first stream-json message instead
  options.name.reset();
  auto built = agent_command_args(entry, options);
  if (!built) return fail(built.error());
  ChatEngineChoice choice{ChatEngine::StreamJson, claude_chat_fixed_args()};
  // Appends to the choice's own copy of the fixed list; the strings are moved because `built` is
  // not used again.
  choice.args.insert(choice.args.end(), std::make_move_iterator(built->begin()), std::make_move_iterator(built->end()));
  return choice;
}

// The first argument with the prefix wins: a list holding "--sandbox=read-only" gives "read-only".
// The note depends on the mode alone, so Plan can return a note without a sandbox. A row without
// mode arguments returns neither, even for Plan.
std::pair<std::optional<std::string>, std::optional<std::string>> codex_sandbox_for_mode(
    const AgentCatalogueEntry& entry, std::optional<AgentMode> mode) {
  if (!mode || !entry.mode_args) return {};
  std::optional<std::string> sandbox;
  for (auto arg : (*entry.mode_args)[static_cast<std::size_t>(*mode)]) {
    if (arg.starts_with(kSandboxPrefix)) {
      sandbox = std::string(arg.substr(kSandboxPrefix.size()));
      break;
    }
  }
  std::optional<std::string> note;
  if (*mode == AgentMode::Plan && entry.plan_note) note = std::string(*entry.plan_note);
  return {sandbox, note};
}

// The prefix only decides whether the row's effort words count; it is not part of the result.
std::optional<std::string> codex_effort_value(const AgentCatalogueEntry& entry, std::optional<ReasoningEffort> effort) {
  if (!effort || !entry.effort_prefix) return std::nullopt;
  return std::string(entry.efforts[static_cast<std::size_t>(*effort)]);
}

// Brief "B" and task "T" give "B", a blank line, then "T". On a resumed conversation the same plan
// gives just "T", and with neither text the result is none.
std::optional<std::string> codex_first_prompt(const LaunchPlan& plan) {
  // The brief carries the launch preamble (standing instructions and memory); a resumed
  // conversation already has it.
  std::optional<std::string> brief;
  if (has_words(plan.options.brief) && !plan.options.resume) brief = plan.options.brief;
  std::optional<std::string> task;
  if (has_words(plan.options.task)) task = plan.options.task;
  if (brief && task) return *brief + "\n\n" + *task;
  return brief ? brief : task;
}

std::optional<std::filesystem::path> codex_home() {
  // A CODEX_HOME that is set but empty counts as unset and falls through to HOME.
  if (auto home = env_text("CODEX_HOME"); home && !home->empty()) return std::filesystem::path(*home);
  if (auto home = env_text("HOME")) return std::filesystem::path(*home) / ".codex";
  return std::nullopt;
}

std::filesystem::path codex_transcript_dir(const std::filesystem::path& data_dir) {
  return data_dir / "chats" / "codex";
}

// `plan.entry` must not be null. Options not set here keep their defaults for the caller to fill
// in.
CodexExecOptions codex_turn_settings(const LaunchPlan& plan, const std::filesystem::path& data_dir) {
  CodexExecOptions options;
  options.model = plan.options.model;
  options.effort = codex_effort_value(*plan.entry, plan.options.effort);
  auto [sandbox, note] = codex_sandbox_for_mode(*plan.entry, plan.options.mode);
  options.sandbox = std::move(sandbox);
  options.plan_note = std::move(note);
  options.transcripts = codex_transcript_dir(data_dir);
  return options;
}

}  // namespace zuvo::agents
