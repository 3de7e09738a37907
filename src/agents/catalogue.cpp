/*
 * Holds the fixed table of known agents: how to find each program, check its version and sign-in,
 * and which arguments express a prompt, a mode, an effort or a resumed session. The named arrays
 * come first and the table entries refer to them. Callers get the whole table as a span or one
 * entry by id, and adapt to an agent by testing which fields its entry fills in. Everything is
 * constant with static lifetime, so pointers and views into it stay valid while the program runs.
 */
#include "agents/catalogue.hpp"

namespace zuvo::agents {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kVersion[] = {"--version"};
constexpr std::string_view kHelp[] = {"--help"};
// A second help page, for an agent whose resume options belong to a subcommand; Codex lists it
// beside the plain help.
constexpr std::string_view kResumeHelp[] = {"resume", "--help"};

// The same spellings as reasoning_effort_name gives, so a change to one list must be made in the
// other.
constexpr std::array<std::string_view, 5> kCatalogueEfforts = {"low", "medium", "high", "xhigh", "max"};

// Claude Code
constexpr std::string_view kClaudeBinaries[] = {"claude"};
// The sign-in paths in these lists are relative; the base directory is up to the code that reads
// them.
constexpr std::string_view kClaudeAuthFiles[] = {".claude/.credentials.json"};
constexpr std::string_view kClaudeAuthEnv[] = {"ANTHROPIC_API_KEY"};
constexpr std::string_view kClaudeResumeLast[] = {"--continue"};
// One list for each AgentMode. Each is a single argument joined by "=", and the agent's own word
// can differ from the mode's name: editAuto becomes acceptEdits.
constexpr std::string_view kClaudeManual[] = {"--permission-mode=manual"};
constexpr std::string_view kClaudeEditAuto[] = {"--permission-mode=acceptEdits"};
constexpr std::string_view kClaudePlan[] = {"--permission-mode=plan"};
constexpr std::string_view kClaudeAuto[] = {"--permission-mode=auto"};
// A list of argument lists, each one a separate help call.
constexpr TextList kClaudeHelpArgs[] = {kHelp};

// Codex CLI
constexpr std::string_view kCodexBinaries[] = {"codex"};
constexpr std::string_view kCodexAuthFiles[] = {".codex/auth.json"};
// A key variable can belong to more than one agent: this one is also in Aider's list, as is the
// one for Claude Code. Finding it set does not tell which agent is in use.
constexpr std::string_view kCodexAuthEnv[] = {"OPENAI_API_KEY"};
// Here resuming is a subcommand with its own option, not a single flag as for Claude Code, so the
// order of the two words matters.
constexpr std::string_view kCodexResumeLast[] = {"resume", "--last"};
// Serves both the manual and the plan mode, because the sandbox and approval settings are the same
// for the two.
constexpr std::string_view kCodexReadOnly[] = {"--sandbox=read-only", "--ask-for-approval=untrusted"};
constexpr std::string_view kCodexEditAuto[] = {"--sandbox=workspace-write", "--ask-for-approval=untrusted"};
// Differs from the editAuto list only in the approval policy; the sandbox is the same.
constexpr std::string_view kCodexAuto[] = {"--sandbox=workspace-write", "--ask-for-approval=on-request"};
constexpr TextList kCodexHelpArgs[] = {kHelp, kResumeHelp};

constexpr std::string_view kGeminiBinaries[] = {"gemini"};
constexpr std::string_view kGeminiAuthFiles[] = {".gemini/oauth_creds.json"};
// Two variable names are listed for this agent, as for Copilot below.
constexpr std::string_view kGeminiAuthEnv[] = {"GEMINI_API_KEY", "GOOGLE_API_KEY"};

constexpr std::string_view kCursorBinaries[] = {"cursor-agent"};
constexpr std::string_view kCursorAuthEnv[] = {"CURSOR_API_KEY"};

// This agent has neither sign-in files nor key variables in its entry, so the table offers no sign
// let by which its sign-in could be told.
constexpr std::string_view kOpenCodeBinaries[] = {"opencode"};

constexpr std::string_view kCopilotBinaries[] = {"copilot"};
constexpr std::string_view kCopilotAuthEnv[] = {"GH_TOKEN", "GITHUB_TOKEN"};

constexpr std::string_view kAiderBinaries[] = {"aider"};
constexpr std::string_view kAiderAuthEnv[] = {"ANTHROPIC_API_KEY", "OPENAI_API_KEY"};

// Codex starts plan mode with the same arguments as manual mode, so this text is what sets the two
// apart.
constexpr std::string_view kCodexPlanNote =
    "[Plan mode] Investigate and reply with an implementation plan (architecture decisions, file changes, order, "
    "risks, scope, tests). Do not change files.";

// Fields an entry omits keep their defaults, and code such as hooks_for_launch reads an absent
// flag as an absent feature: only Claude Code has settings_flag, so only it can get hooks. The
// initializers must follow the order in which the struct declares its fields. mode_args is ordered
// as AgentMode, so index 2 is Plan, which for Codex is the read-only list again. PromptMode::Flag
// entries also need prompt_flag. An effort_prefix ends in "=" so that the effort's name can follow
// directly, as in "--effort=high".
constexpr AgentCatalogueEntry kCatalogue[] = {
    {
        .prompt_mode = PromptMode::Positional,
        .id = "claude",
        .name = "Claude Code",
        .vendor = "Anthropic",
        .binaries = kClaudeBinaries,
        .version_args = kVersion,
        .auth_files = kClaudeAuthFiles,
        .auth_env = kClaudeAuthEnv,
        .install_hint = "npm install -g @anthropic-ai/claude-code",
        .resume_last_args = TextList(kClaudeResumeLast),
        .noninteractive = R"(claude -p "<prompt>")",
        .brief_flag = "--append-system-prompt",
        .name_flag = "--name",
        .model_flag = "--model",
        .mode_args = std::array<TextList, 4>{kClaudeManual, kClaudeEditAuto, kClaudePlan, kClaudeAuto},
        .effort_prefix = "--effort=",
        .efforts = kCatalogueEfforts,
        .session_id_flag = "--session-id",
        .resume_by_id_flag = "--resume",
        .fork_flag = "--fork-session",
        .settings_flag = "--settings",
        .version_marker = "(Claude Code)",
        .help_args = std::span<const TextList>(kClaudeHelpArgs),
    },
    {
        .prompt_mode = PromptMode::Positional,
        .id = "codex",
        .name = "Codex CLI",
        .vendor = "OpenAI",
        .binaries = kCodexBinaries,
        .version_args = kVersion,
        .auth_files = kCodexAuthFiles,
        .auth_env = kCodexAuthEnv,
        .install_hint = "npm install -g @openai/codex",
        .resume_last_args = TextList(kCodexResumeLast),
        .noninteractive = R"(codex exec "<prompt>")",
        .model_flag = "--model",
        .mode_args = std::array<TextList, 4>{kCodexReadOnly, kCodexEditAuto, kCodexReadOnly, kCodexAuto},
        .plan_note = kCodexPlanNote,
        .effort_prefix = "--config=model_reasoning_effort=",
        .efforts = kCatalogueEfforts,
        .resume_by_id_flag = "resume",
        .version_marker = "codex-cli",
        .help_args = std::span<const TextList>(kCodexHelpArgs),
    },
    {
        .prompt_mode = PromptMode::Flag,
        .prompt_flag = "--prompt-interactive",
        .id = "gemini",
        .name = "Gemini CLI",
        .vendor = "Google",
        .binaries = kGeminiBinaries,
        .version_args = kVersion,
        .auth_files = kGeminiAuthFiles,
        .auth_env = kGeminiAuthEnv,
        .install_hint = "npm install -g @google/gemini-cli",
        .noninteractive = R"(gemini -p "<prompt>")",
        .model_flag = "--model",
    },
    {
        .prompt_mode = PromptMode::Positional,
        .id = "cursor-agent",
        .name = "Cursor Agent",
        .vendor = "Anysphere",
        .binaries = kCursorBinaries,
        .version_args = kVersion,
        .auth_env = kCursorAuthEnv,
        .install_hint = "See https://cursor.com/cli",
        .noninteractive = R"(cursor-agent -p "<prompt>")",
        .model_flag = "--model",
    },
    {
        .prompt_mode = PromptMode::Flag,
        .prompt_flag = "--prompt",
        .id = "opencode",
        .name = "OpenCode",
        .vendor = "SST",
        .binaries = kOpenCodeBinaries,
        .version_args = kVersion,
        .install_hint = "npm install -g opencode-ai",
        .noninteractive = R"(opencode run "<prompt>")",
    },
    {
        .prompt_mode = PromptMode::Flag,
        .prompt_flag = "--interactive",
        .id = "copilot",
        .name = "GitHub Copilot CLI",
        .vendor = "GitHub",
        .binaries = kCopilotBinaries,
        .version_args = kVersion,
        .auth_env = kCopilotAuthEnv,
        .install_hint = "npm install -g @github/copilot",
        .noninteractive = R"(copilot -p "<prompt>")",
        .model_flag = "--model",
    },
    {
        .prompt_mode = PromptMode::None,
        .id = "aider",
        .name = "Aider",
        .vendor = "Aider",
        .binaries = kAiderBinaries,
        .version_args = kVersion,
        .auth_env = kAiderAuthEnv,
        .install_hint = "python -m pip install aider-install && aider-install",
        .noninteractive = R"(aider --message "<prompt>")",
        .model_flag = "--model",
    },
};

}  // namespace

// A view of the static table, in the order written above; nothing is copied.
std::span<const AgentCatalogueEntry> agent_catalogue() { return kCatalogue; }

// Ids are compared exactly and the first match wins, so each id must be unique. An unknown id
// gives a null pointer, which the caller has to test; a found entry is never to be freed.
const AgentCatalogueEntry* agent_catalogue_get(std::string_view id) {
  for (const auto& entry : kCatalogue) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace zuvo::agents
