// Starting an agent of the catalogue in a terminal: the prepared plan and its arguments, the
// hooks settings and a per-launch hook token, read access to chat files, a teammate's run row,
// the terminal itself, and one audit row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agents/launch_context.hpp"
#include "agents/launch_plan.hpp"
#include "browser_tools/agent_registration.hpp"
#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "terminals/terminal_event.hpp"
#include "terminals/terminal_info.hpp"

namespace zuvo::agents {

using browser_tools::kBrowserTokenVariable;

// Registers the launch for the browser tools when it gets them: its arguments and token.
std::optional<browser_tools::AgentBrowserLaunch> browser_tools_for_launch(const LaunchContext& launch,
                                                                          const AgentCatalogueEntry& entry,
                                                                          std::string name, bool chat);
// Forgets the registration of a launch that did not start.
void browser_tools_forget(const LaunchContext& launch, const std::optional<browser_tools::AgentBrowserLaunch>& tools);

// Answers the new session's record with the plan's launch outcome filled in. The hook token
// travels only in the child's environment and the session's own state.
Result<terminals::TerminalInfo> agent_launch(const LaunchContext& launch, const LaunchRequest& request, std::uint16_t cols,
                                             std::uint16_t rows, std::optional<terminals::TerminalSink> on_event);

// The exit callback of a teammate's session: ends run `run_id` with "exited" and the exit code.
terminals::ExitCallback agent_exit_record(db::SharedDatabase database, std::int64_t run_id);

// Ends a teammate's run with `code` and `reason`; a failed write is ignored.
void end_run_quietly(const db::SharedDatabase& database, std::int64_t run_id, std::optional<std::int32_t> code,
                     std::string_view reason);

// "<name>: <program>[; memory entries <ids>]", the audit detail of a launch.
std::string launch_audit_detail(const LaunchPlan& plan, const std::string& program);

}  // namespace zuvo::agents
