/*
 * Turns a launch request into a running terminal session for an agent. The plan and its arguments
 * come first; then hooks, chat file and browser tool arguments are put in front of them, a run row
 * may be inserted, and the terminal is created. Steps that need the session's id follow, then the
 * audit row. From the browser registration on, each failure path must undo what was already set
 * up, and the exit callback does the same for a session that did start.
 */
#include "agents/agent_launch.hpp"

#include "agents/conversation_id.hpp"
#include "browser_tools/agent_registration.hpp"
#include "agents/hooks_settings.hpp"
#include "agents/launch_prepare.hpp"
#include "chat_files/add_dir_args.hpp"
#include "db/audit_log.hpp"
#include "db/settings_store.hpp"
#include "roster/agent_runs.hpp"
#include "terminals/session_create.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

namespace {

using EnvChange = std::pair<std::string, std::optional<std::string>>;

// The user may turn the hooks off with agents.claudeHooks = false; any other value, or a failed
// read, leaves them on.
bool hooks_enabled_by_user(const LaunchContext& launch) {
  // Having no database counts as never having turned the hooks off.
  if (!launch.db) return true;
  auto locked = launch.db->lock();
  auto settings = settings_read_scope(*locked, "user");
  if (!settings) return true;
  auto found = settings->find("agents.claudeHooks");
  // The type is tested before the value is read, so a stored 0 or the text "false" still leaves
  // the hooks on.
  return found == settings->end() || !(found->is_boolean() && !found->get<bool>());
}

// The settings argument and a fresh token when the hooks are in effect for this launch: the
// receiver runs, the user has not turned them off, and the installed version takes the flag.
std::optional<std::pair<std::string, std::string>> hooks_for_launch(const LaunchContext& launch,
                                                                    const AgentCatalogueEntry& entry) {
  // An entry without a settings flag ends here, before the settings are read or a hooks file is
  // written.
  if (!entry.settings_flag) return std::nullopt;
  auto port = launch.hooks_port;
  if (!port || !hooks_enabled_by_user(launch)) return std::nullopt;
  // Only a check that reports the flag as lacking blocks the hooks; with no check result at hand
  // the flag is taken as accepted.
  if (auto check = launch.agents_cache.flag_check_of(entry.id); check && check->lacks(*entry.settings_flag)) {
    return std::nullopt;
  }
  auto path = hooks_settings_ensure(launch.data_dir, *port);
  // Failing to get the settings file does not fail the launch; the agent then starts without hooks
  // and without a token.
  if (!path) return std::nullopt;
  // Flag and path form one argument joined by "=", such as "--settings=<path>" for Claude Code.
  // The second value is the token, new for each call.
  return std::pair(std::string(*entry.settings_flag) + "=" + path->string(), new_uuid());
}

}  // namespace

std::optional<browser_tools::AgentBrowserLaunch> browser_tools_for_launch(const LaunchContext& launch,
                                                                          const AgentCatalogueEntry& entry,
                                                                          std::string name, bool chat) {
  if (!launch.agent_browser) return std::nullopt;
  browser_tools::AgentBrowserLaunchRequest request{entry.id, std::move(name), chat, std::nullopt};
  // Without a check result the request keeps std::nullopt, which is distinct from a check that ran
  // and found nothing missing.
  if (auto check = launch.agents_cache.flag_check_of(entry.id)) request.missing_flags = check->missing;
  return browser_tools::agent_browser_mcp_config({launch.agent_browser, launch.db, launch.data_dir}, request);
}

// Does nothing when there was no registration, so failure paths can call it without testing first.
void browser_tools_forget(const LaunchContext& launch, const std::optional<browser_tools::AgentBrowserLaunch>& tools) {
  if (tools && launch.agent_browser) launch.agent_browser->forget(tools->token);
}

void end_run_quietly(const db::SharedDatabase& database, std::int64_t run_id, std::optional<std::int32_t> code,
                     std::string_view reason) {
  // Without a database there is no run row to end.
  if (!database) return;
  auto locked = database->lock();
  (void)roster::end_agent_run(*locked, run_id, code, reason);
}

// A profile "Reviewer" on Claude Code with memory entries 3 and 7 gives "Reviewer (Claude Code):
// <program>; memory entries 3, 7". Without a profile the entry's name stands alone, and with no
// ids the memory part is left out.
std::string launch_audit_detail(const LaunchPlan& plan, const std::string& program) {
  std::string name(plan.entry->name);
  if (plan.profile) name = plan.profile->name + " (" + name + ")";
  std::string detail = name + ": " + program;
  if (!plan.memory.ids.empty()) {
    detail += "; memory entries ";
    for (std::size_t i = 0; i < plan.memory.ids.size(); ++i) {
      if (i > 0) detail += ", ";
      detail += std::to_string(plan.memory.ids[i]);
    }
  }
  return detail;
}

// The callback owns its database handle and run id and refers to nothing in the launch context, so
// it can run long after agent_launch has returned.
terminals::ExitCallback agent_exit_record(db::SharedDatabase database, std::int64_t run_id) {
  return [database = std::move(database), run_id](std::optional<std::uint32_t> code) {
    std::optional<std::int32_t> exit_code;
    // The bits are kept, so a code above 2147483647 is recorded as negative: 4294967295 becomes
    // -1. A missing code stays missing rather than turning into 0.
    if (code) exit_code = static_cast<std::int32_t>(*code);
    end_run_quietly(database, run_id, exit_code, "exited");
  };
}

Result<terminals::TerminalInfo> agent_launch(const LaunchContext& launch, const LaunchRequest& request, std::uint16_t cols,
                                             std::uint16_t rows, std::optional<terminals::TerminalSink> on_event) {
  auto plan = agent_launch_prepare(launch, request);
  if (!plan) return fail(plan.error());
  const auto& entry = *plan->entry;
  // Built before the browser registration and the run row, so returning on a failure here needs no
  // cleanup in this function.
  auto built = agent_command_args(entry, plan->options);
  if (!built) return fail(built.error());

  std::vector<std::string> args;
  // The token variable starts out as a removal, so a launch without hooks does not pass on a value
  // from the workbench's own environment.
  std::vector<EnvChange> env = {{std::string(kHookTokenVariable), std::nullopt}};
  std::optional<std::string> hook_token;
  if (auto hooks = hooks_for_launch(launch, entry)) {
    args.push_back(std::move(hooks->first));
    hook_token = std::move(hooks->second);
    // front() is the token entry made above. The value is copied, since hook_token is still needed
    // for the session options.
    env.front().second = hook_token;
  }
  for (auto& arg : chat_files::chat_files_add_dir_args(launch.data_dir, entry.id)) args.push_back(std::move(arg));
  // Without browser tools the variable is removed, so the agent never inherits the workbench's own.
  auto browser = browser_tools_for_launch(launch, entry, plan->title, false);
  if (browser) args.insert(args.end(), browser->args.begin(), browser->args.end());
  // Added with or without browser tools, because the empty case is what removes the variable.
  env.push_back(browser_tools::agent_browser_env(browser));
  args.insert(args.end(), std::make_move_iterator(built->begin()), std::make_move_iterator(built->end()));

  // The row comes before the terminal because the exit callback needs its id. The result has two
  // layers: an error ends the launch, while a success without an id means there is no run to
  // record.
  auto run_id = agent_run_insert(launch, *plan);
  if (!run_id) {
    browser_tools_forget(launch, browser);
    return fail(run_id.error());
  }

  terminals::TerminalOptions options;
  if (plan->profile) options.profile_id = plan->profile->id;
  options.program = plan->program.string();
  options.args = std::move(args);
  options.cwd = plan->cwd;
  options.title = plan->title;
  options.env = std::move(env);
  options.agent_id = std::string(entry.id);
  // The session id is stored as the conversation only for an agent whose entry has a way to resume
  // by id.
  if (entry.resume_by_id_flag) options.conversation_id = plan->session_id;
  options.worktree_id = plan->worktree_id;
  options.hook_token = std::move(hook_token);
  // Must be set before the browser block below, which wraps this callback in its own.
  if (*run_id) options.exit_callback = agent_exit_record(launch.db, **run_id);
  // The wrapper takes over the earlier callback, which is empty when there is no run, hence the
  // test before calling it. The control is held weakly, so an open session does not keep it alive;
  // if it is gone, there is nothing left to forget.
  if (browser) {
    // The registration ends with the terminal: a token of an ended session is refused.
    options.exit_callback = [record = std::move(options.exit_callback), control = std::weak_ptr(launch.agent_browser),
                             token = browser->token](std::optional<std::uint32_t> code) {
      if (record) record(code);
      if (auto alive = control.lock()) alive->forget(token);
    };
  }
  options.cols = cols;
  options.rows = rows;
  options.agent = true;

  // The options are moved away here, so the steps below read from the plan and from info.
  auto info = terminals::terminal_session_create(launch.terminals, launch.last_session_id, std::move(options),
                                                 std::move(on_event), std::nullopt);
  if (!info) {
    // No process ran, so the row is closed without an exit code; otherwise it would stay open.
    if (*run_id) end_run_quietly(launch.db, **run_id, std::nullopt, "failed to start");
    browser_tools_forget(launch, browser);
    return fail(info.error());
  }
  // The registration was made before the session existed, so it learns the session's id only now,
  // found by its token.
  if (browser) launch.agent_browser->set_session(browser->token, info->id);
  launch_bind_worktree(launch, *plan, info->id);
  // Written only after a successful start, with the directory and program as the session reports
  // them.
  if (launch.db) audit_log_write(*launch.db, "agent.launch", info->cwd, launch_audit_detail(*plan, info->program));
  if (plan->launch_outcome) info->launch_outcome = std::string(launch_outcome_name(*plan->launch_outcome));
  // This record goes back to the caller, so its copy of the token is cleared first.
  info->hook_token.reset();
  return std::move(*info);
}

}  // namespace zuvo::agents
