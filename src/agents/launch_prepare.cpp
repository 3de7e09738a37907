/*
 * Turns a start request into a LaunchPlan, then records the start from that plan. Preparation
 * settles the teammate first, because its engine decides the agent, and then the program, the
 * folder, the flag check, the conversation and the memory; the first step that fails ends it with
 * that step's error. The run row and the worktree binding take the finished plan as input. Each
 * database step here takes the lock for its own scope, so none of them holds it while calling
 * another.
 */
#include "agents/launch_prepare.hpp"

#include <map>

#include "agents/claude_conversation.hpp"
#include "agents/conversation_id.hpp"
#include "agents/launch_worktree.hpp"
#include "agents/program_search.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "db/settings_keys.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

namespace {

// Counted in code points, like the two limits below, because the texts are measured as UTF-32.
constexpr std::size_t kRunTaskMaxChars = 2000;
// The brief and the memory together stay within what every agent takes as instructions.
constexpr std::size_t kInstructionsMaxChars = 12000;
constexpr std::size_t kPreambleMaxChars = 6000;

// The pointer is borrowed: launch.db keeps the ownership, so it must not outlive the context.
Result<db::Database*> database(const LaunchContext& launch) {
  if (!launch.db) return fail(CommandError::internal("the database is not open"));
  return launch.db.get();
}

// No profile id is a success holding none, and it needs no database; an error means the lookup
// itself could not be done.
Result<std::optional<roster::AgentProfile>> read_teammate(const LaunchContext& launch, const LaunchRequest& request) {
  if (!request.profile_id) return std::nullopt;
  auto db = database(launch);
  if (!db) return fail(db.error());
  auto locked = (*db)->lock();
  auto profile = roster::profile_by_id(*locked, *request.profile_id);
  if (!profile) return fail(profile.error());
  return std::optional(std::move(*profile));
}

// The teammate's own folder inside the workspace when it names one, else the requested folder.
Result<std::filesystem::path> working_folder(const LaunchContext& launch, const LaunchRequest& request,
                                             const std::optional<roster::AgentProfile>& profile) {
  auto roots = launch.workspace.roots();
  // When this holds, request.cwd is not looked at; a teammate without a folder, or a workspace
  // without roots, falls through to it.
  if (profile && !profile->folder.empty() && roots && !roots->empty()) {
    // The folder is joined to the first root only, but the result is resolved against all the
    // roots.
    auto joined = workspace::path_text(roots->front() / profile->folder);
    auto resolved = workspace::resolve_in_workspace(*roots, joined);
    // Only NotFound is reworded to name the teammate and the folder; other errors pass through as
    // they are.
    if (!resolved && resolved.error().kind() == ErrorKind::NotFound) {
      return fail(CommandError::not_found(profile->name + "'s folder " + quoted_text(profile->folder) +
                                          " does not exist in this workspace"));
    }
    return resolved;
  }
  return workspace::default_cwd(launch.workspace, request.cwd);
}

// outcome stays none for a start that resumes nothing and for a resume without a conversation id.
// fork_session_id is set only when fork is still true at the end of the choice.
struct ConversationChoice {
  std::optional<std::string> conversation_id;
  std::optional<std::string> fork_session_id;
  bool resume = false;
  bool fork = false;
  std::optional<LaunchOutcome> outcome;
};

// Whether the start resumes, copies or begins a conversation, and under which ids. A resume of a
// Claude Code conversation that never got a message would fail in the agent, so it becomes a new
// conversation (keeping the id unless a copy was asked for).
ConversationChoice choose_conversation(const AgentCatalogueEntry& entry, const LaunchRequest& request,
                                       const std::filesystem::path& cwd) {
  ConversationChoice choice;
  choice.resume = request.resume;
  choice.fork = request.fork.value_or(false);
  if (!request.resume) {
    // A conversation id in the request is ignored here, since nothing is resumed.
    choice.conversation_id = new_session_id(entry.session_id_flag);
  } else if (request.conversation_id) {
    choice.conversation_id = request.conversation_id;
    auto state = claude_conversation_state(entry.id, cwd, *request.conversation_id);
    // Every state but NoMessages counts as resumable, so a state that could not be determined must
    // not be reported as NoMessages.
    if (state != ConversationState::NoMessages) {
      choice.outcome = choice.fork ? LaunchOutcome::NewWithHistory : LaunchOutcome::SameSession;
    } else if (choice.fork) {
      choice.conversation_id = new_session_id(entry.session_id_flag);
      choice.resume = false;
      choice.fork = false;
      choice.outcome = LaunchOutcome::NewWithoutState;
    } else {
      // The id chosen above stays and only resume is cleared: the agent begins a conversation
      // under the id the caller already knows, hence SameSession.
      choice.resume = false;
      choice.outcome = LaunchOutcome::SameSession;
    }
  }
  // This comes after the branches because one of them clears fork; made earlier, the id would name
  // a copy that never happens.
  if (choice.fork) choice.fork_session_id = new_session_id(entry.session_id_flag);
  return choice;
}

// What the installed version's help text refuses of the requested mode and effort, as the last
// detection found it; without a detection nothing is refused here.
Status flag_check_allows(const LaunchContext& launch, const AgentCatalogueEntry& entry, const LaunchRequest& request) {
  auto check = launch.agents_cache.flag_check_of(entry.id);
  if (!check) return {};
  // The map goes from a mode or effort name to the reason it is unavailable, and that reason ends
  // the message. A name that is not in the map is allowed.
  auto refusal = [&](const std::map<std::string, std::string>& unavailable, std::string_view key,
                     std::string_view what) -> Status {
    auto found = unavailable.find(std::string(key));
    if (found == unavailable.end()) return {};
    return fail(CommandError::invalid_input("the installed " + std::string(entry.name) + " cannot take this " +
                                            std::string(what) + ": " + found->second));
  };
  if (request.mode) {
    // The mode is checked first, so when both are refused only the mode is reported.
    if (auto allowed = refusal(check->modes_unavailable, agent_mode_name(*request.mode), "execution mode"); !allowed) {
      return allowed;
    }
  }
  if (request.effort) {
    return refusal(check->efforts_unavailable, reasoning_effort_name(*request.effort), "reasoning effort");
  }
  return {};
}

bool is_blank_text(const std::optional<std::string>& text) { return !text || is_blank(*text); }

// The memory that applies to the start, joined after the brief. An agent without a brief flag
// gets it in its first message, so a start that sends none gets no preamble.
Status add_memory_preamble(const LaunchContext& launch, const AgentCatalogueEntry& entry,
                           const LaunchRequest& request, LaunchPlan& plan) {
  auto& options = plan.options;
  // With a brief flag the memory is added even to a resume or a start without a task. Without one,
  // it needs a prompt mode, a new conversation and a brief or task that is not blank.
  if (!entry.brief_flag &&
      (entry.prompt_mode == PromptMode::None || options.resume || (is_blank_text(options.brief) && is_blank_text(options.task)))) {
    return {};
  }
  std::u32string brief = options.brief ? std::u32string(trim(to_u32(*options.brief))) : std::u32string();
  std::size_t budget = kInstructionsMaxChars;
  // The 2 is the blank line put between brief and memory. A brief of 5000 characters leaves 6998,
  // which the next line caps at 6000; one of 9000 leaves 2998. From 11998 on the budget is 0, and
  // testing that first keeps the unsigned subtraction from wrapping.
  if (!brief.empty()) budget = brief.size() + 2 >= kInstructionsMaxChars ? 0 : kInstructionsMaxChars - (brief.size() + 2);
  budget = std::min(budget, kPreambleMaxChars);

  auto db = database(launch);
  if (!db) return fail(db.error());
  std::optional<std::int64_t> profile_id;
  if (plan.profile) profile_id = plan.profile->id;
  auto locked = (*db)->lock();
  auto preamble = memory::memory_preamble(*locked, workspace::primary_root(launch.workspace), profile_id,
                                          request.mission_id, static_cast<std::uint32_t>(budget));
  if (!preamble) return fail(std::move(preamble.error()));
  // The trimmed brief replaces the original only when there is memory text to add; otherwise
  // options.brief keeps its exact form. The text is copied out before the preamble is moved into
  // the plan.
  if (preamble->text) options.brief = brief.empty() ? *preamble->text : to_utf8(brief) + "\n\n" + *preamble->text;
  plan.memory = std::move(*preamble);
  return {};
}

// The agent's name without a teammate, else the teammate's name, followed by a middle dot and the
// role when there is one.
std::string launch_title(const AgentCatalogueEntry& entry, const std::optional<roster::AgentProfile>& profile) {
  if (!profile) return std::string(entry.name);
  if (profile->role.empty()) return profile->name;
  return profile->name + " \u00B7 " + profile->role;
}

}  // namespace

std::string_view launch_outcome_name(LaunchOutcome outcome) {
  switch (outcome) {
    case LaunchOutcome::SameSession: return "sameSession";
    case LaunchOutcome::NewWithHistory: return "newWithHistory";
    case LaunchOutcome::NewWithoutState: return "newWithoutState";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new outcome is not handled.
  return "sameSession";
}

Result<LaunchPlan> agent_launch_prepare(const LaunchContext& launch, const LaunchRequest& request) {
  auto profile = read_teammate(launch, request);
  if (!profile) return fail(profile.error());
  // This may refer into *profile, which is moved into the plan further down, so agent_id must not
  // be read after that move.
  const std::string& agent_id = *profile ? (*profile)->engine : request.agent_id;

  const auto* entry = agent_catalogue_get(agent_id);
  if (!entry) return fail(CommandError::invalid_input("unknown agent: " + agent_id));

  auto program = find_agent_program(*entry, agent_search_dirs());
  if (!program) {
    return fail(CommandError::not_found(std::string(entry->name) + " is not installed (" +
                                        std::string(entry->install_hint) + ")"));
  }

  // A worktree takes precedence over both the teammate's folder and the requested one.
  auto cwd = request.worktree_id ? launch_worktree_folder(launch, *request.worktree_id, *profile)
                                 : working_folder(launch, request, *profile);
  if (!cwd) return fail(cwd.error());
  if (auto allowed = flag_check_allows(launch, *entry, request); !allowed) return fail(allowed.error());

  // The folder must be settled by now, because the state of an earlier conversation is looked up
  // by agent, folder and id.
  auto conversation = choose_conversation(*entry, request, *cwd);

  LaunchPlan plan;
  plan.options.conversation_id = conversation.conversation_id;
  plan.options.fork_session_id = conversation.fork_session_id;
  plan.options.resume = conversation.resume;
  plan.options.fork = conversation.fork;
  plan.options.task = request.task;
  plan.options.mode = request.mode;
  plan.options.effort = request.effort;
  // A blank model counts as not given; without a teammate to supply one, the option then stays
  // none.
  if (request.model && !is_blank(*request.model)) {
    plan.options.model = request.model;
  } else if (*profile) {
    plan.options.model = (*profile)->model;
  }
  if (*profile) {
    plan.options.name = (*profile)->name;
    plan.options.brief = (*profile)->brief;
  }
  // The preamble step reads plan.profile as well as the brief, task and resume options, so all of
  // them must be in the plan before it runs. *profile is moved from after this line.
  plan.profile = std::move(*profile);
  if (auto added = add_memory_preamble(launch, *entry, request, plan); !added) return fail(added.error());
  plan.title = launch_title(*entry, plan.profile);
  // This tests the settled choice, not request.fork: a copy of a conversation without messages has
  // become a plain new one, whose id is conversation_id.
  plan.session_id = conversation.fork ? conversation.fork_session_id : conversation.conversation_id;
  plan.worktree_id = request.worktree_id;
  plan.launch_outcome = conversation.outcome;
  plan.entry = entry;
  plan.program = std::move(*program);
  plan.cwd = std::move(*cwd);
  return plan;
}

// Adds a row for a teammate's start and gives its row id; a start without a teammate adds none and
// succeeds with none.
Result<std::optional<std::int64_t>> agent_run_insert(const LaunchContext& launch, const LaunchPlan& plan) {
  if (!plan.profile) return std::nullopt;
  std::optional<std::string> task;
  if (plan.options.task) {
    auto chars = to_u32(*plan.options.task);
    auto trimmed = trim(chars);
    // Cutting code points rather than bytes cannot split a character. A task of 2500 characters
    // keeps its first 2000 after trimming, and a blank one is stored like a missing one.
    if (!trimmed.empty()) task = to_utf8(trimmed.substr(0, kRunTaskMaxChars));
  }
  auto db = database(launch);
  if (!db) return fail(db.error());
  auto locked = (*db)->lock();
  auto statement = locked->prepare(
      "INSERT INTO agent_runs (profile_id, engine, cwd, task, started_ms) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!statement) return fail(std::move(statement.error()));
  auto ran = statement->bind(1, plan.profile->id)
                 .bind(2, plan.entry->id)
                 .bind(3, workspace::path_text(plan.cwd))
                 .bind(4, task)
                 .bind(5, now_ms())
                 .run();
  if (!ran) return fail(std::move(ran.error()));
  // The row id is read while the lock is still held, so no other holder of the lock can insert in
  // between.
  return std::optional(locked->last_insert_rowid());
}

// Best effort: without a worktree or a database nothing happens, and a failed statement is
// dropped, so the caller is not told whether the session was bound.
void launch_bind_worktree(const LaunchContext& launch, const LaunchPlan& plan, std::uint32_t session_id) {
  if (!plan.worktree_id || !launch.db) return;
  auto locked = launch.db->lock();
  auto statement = locked->prepare("UPDATE worktrees SET session_id = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return;
  (void)statement->bind(1, *plan.worktree_id).bind(2, static_cast<std::int64_t>(session_id)).bind(3, now_ms()).run();
}

}  // namespace zuvo::agents
