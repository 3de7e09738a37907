/*
 * Fills one `StreamSpawnSpec` from the prepared plan and hands it to one of two engines: Codex,
 * run turn by turn, or a stream-json agent that stays resident. The run row is inserted before the
 * session starts, because the exit callback placed in the spec needs its id. That callback closes
 * the row when the session ends; a failed start closes it directly. Browser tools obtained on the
 * way are forgotten on each later failure path.
 */
#include "agents/chat_start.hpp"

#include "agents/agent_launch.hpp"
#include "agents/chat_engine.hpp"
#include "agents/codex_models.hpp"
#include "agents/codex_session.hpp"
#include "agents/launch_prepare.hpp"
#include "agents/stream_session.hpp"
#include "chat_files/add_dir_args.hpp"
#include "common/unicode_text.hpp"
#include "db/audit_log.hpp"
#include "workspace/trust.hpp"

namespace zuvo::agents {

namespace {

// Trust cannot be looked up without workspace roots and a database, so their absence gives the
// same refusal as an untrusted folder.
Status trust_gate(const LaunchContext& launch) {
  if (!launch.workspace.roots() || !launch.db) return fail(CommandError::conflict(std::string(kChatTrustText)));
  if (workspace::workspace_trust(launch.workspace, *launch.db) != workspace::WorkspaceTrust::Trusted) {
    return fail(CommandError::conflict(std::string(kChatTrustText)));
  }
  return {};
}

}  // namespace

ChatExitCallback chat_exit_record(db::SharedDatabase database, std::int64_t run_id) {
  // The callback holds its own database handle and run id, because it runs after
  // `chat_session_start` has returned.
  return [database = std::move(database), run_id](std::optional<std::int32_t> code) {
    std::optional<std::int32_t> kept;
    if (code && *code >= 0) kept = code;
    end_run_quietly(database, run_id, kept, "exited");
  };
}

Result<ChatSessionInfo> chat_session_start(const LaunchContext& launch, ChatRegistry& registry,
                                           const LaunchRequest& request, ChatStartExtras extras) {
  // Comes before the preparation, so nothing is prepared or recorded for a folder without trust.
  if (auto trusted = trust_gate(launch); !trusted) return fail(trusted.error());
  // The launch preamble (teammate brief and memory) arrives in plan->options.brief from the one
  // preparation step that terminal launches share.
  auto plan = agent_launch_prepare(launch, request);
  if (!plan) return fail(plan.error());
  const auto& entry = *plan->entry;
  auto engine = chat_engine_args(*plan, request.fork.value_or(false), request.resume);
  if (!engine) return fail(engine.error());

  StreamSpawnSpec spawn;
  spawn.title = extras.title.value_or(plan->title);
  // Without browser tools the variable is removed, so the agent never inherits the workbench's own.
  auto browser = browser_tools_for_launch(launch, entry, spawn.title, true);
  spawn.env = {browser_tools::agent_browser_env(browser)};
  // Only the arguments are moved out; `engine->engine` is still read below to choose the session
  // type.
  spawn.args = std::move(engine->args);
  for (auto& arg : chat_files::chat_files_add_dir_args(launch.data_dir, entry.id)) spawn.args.push_back(std::move(arg));

  // A result around an optional: an error ends the launch, while an empty optional means there is
  // no run to close later. Hence `*run_id` is tested and `**run_id` is the id.
  auto run_id = agent_run_insert(launch, *plan);
  if (!run_id) {
    browser_tools_forget(launch, browser);
    return fail(run_id.error());
  }
  std::uint32_t id = ++launch.last_session_id;

  if (plan->profile) spawn.profile_id = plan->profile->id;
  spawn.program = plan->program;
  spawn.cwd = plan->cwd;
  spawn.agent_id = std::string(entry.id);
  if (entry.resume_by_id_flag) spawn.conversation_id = plan->session_id;
  spawn.worktree_id = plan->worktree_id;
  spawn.launch_outcome = plan->launch_outcome;
  if (*run_id) spawn.on_exit = chat_exit_record(launch.db, **run_id);
  spawn.observer = std::move(extras.observer);

  // A `Result` must start as something; both branches below replace this error.
  Result<ChatSessionInfo> info = fail(CommandError::internal("no engine"));
  if (engine->engine == ChatEngine::CodexExec) {
    spawn.first_task = codex_first_prompt(*plan);
    auto settings = codex_turn_settings(*plan, launch.data_dir);
    // Copied here because `spawn` is moved away in the call below, and the turn settings need the
    // same environment.
    settings.env = spawn.env;
    // Every turn is a process of its own, and each gets the browser tools' arguments.
    if (browser) settings.extra_args.insert(settings.extra_args.end(), browser->args.begin(), browser->args.end());
    info = codex_session_start(registry, id, std::move(spawn), std::move(settings), codex_models(codex_home()),
                               std::move(extras.sink));
  } else {
    // Sent unchanged, surrounding blanks included, when it says anything at all.
    if (plan->options.task && !is_blank(*plan->options.task)) spawn.first_task = plan->options.task;
    if (browser) spawn.args.insert(spawn.args.end(), browser->args.begin(), browser->args.end());
    info = stream_session_spawn(registry, id, std::move(spawn), std::move(extras.sink));
  }
  if (!info) {
    if (*run_id) end_run_quietly(launch.db, **run_id, std::nullopt, "failed to start");
    browser_tools_forget(launch, browser);
    return fail(info.error());
  }
  // The browser token is tied to the session number only once the session has started, so a failed
  // start leaves no such tie.
  if (browser) launch.agent_browser->set_session(browser->token, id);
  launch_bind_worktree(launch, *plan, id);
  if (launch.db) audit_log_write(*launch.db, "agent.chat", info->cwd, launch_audit_detail(*plan, info->program));
  return info;
}

}  // namespace zuvo::agents
