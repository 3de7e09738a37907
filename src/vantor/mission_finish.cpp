/*
 * Closes a mission in three steps: it stops the agents, sorts the tasks into a report, and stores
 * the report, the end state and a log entry. The missions lock comes from the caller, while the
 * database lock is taken twice, once to read the tasks and once to write the result. Between the
 * two, the report is built from the tasks read at the start. An early error return leaves the
 * steps already taken in place.
 */
#include "vantor/mission_finish.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "common/try.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "vantor/integration_run.hpp"

namespace zuvo::vantor {

namespace {

using missions::MissionTask;
using missions::ReportTask;
using missions::TaskState;

// Where a done task's work ended up: merged (no note), or not with why.
std::pair<bool, std::optional<std::string>> placement(const MissionTask& task, const Integration* integration) {
  // No integration ran at all, so even a done task has its work only in its own worktree.
  if (!integration) return {false, "not merged"};
  const auto& outcome = integration->outcome;
  auto id = task.worktree_id.value_or("");
  if (std::ranges::find(outcome.integrated, id) != outcome.integrated.end()) return {true, std::nullopt};
  for (const auto& conflict : outcome.conflicts) {
    if (conflict.id == id) return {false, "conflicts with work merged before it in " + joined(conflict.files, ", ")};
  }
  for (const auto& skipped : outcome.skipped) {
    if (skipped.id != id) continue;
    // The merge skipped this one because its work was in the branch before; that counts as merged,
    // unlike every other skip reason.
    if (skipped.reason == git::kAlreadyIntegrated) return {true, std::nullopt};
    return {false, skipped.reason};
  }
  // The outcome does not name the task anywhere, so it counts as left out, without a reason to
  // show.
  return {false, std::nullopt};
}

// For counts in messages: 1 gives "task", while 0 and 2 give "tasks".
std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

Status mission_integrate_finish(EngineState& state, MissionHost& host, const missions::Mission& mission,
                                const Integration* integration,
                                const std::optional<missions::Verification>& verification,
                                const std::optional<std::string>& reason) {
  state.busy_missions.erase(mission.id);
  if (auto planner = state.planners.find(mission.id); planner != state.planners.end()) {
    auto session = planner->second.session_id;
    // The entry goes before the session is stopped, so by the time the host is called the tables
    // no longer list this agent. The task agents below follow the same order.
    state.planners.erase(planner);
    host.stop_chat(session, "by the mission when it ended");
  }
  auto database = host.db();
  std::vector<MissionTask> tasks;
  {
    // The database lock covers just this read and is released before any session is stopped.
    auto locked = database->lock();
    tasks = TRY(missions::mission_tasks(*locked, mission.id));
  }
  for (const auto& task : tasks) {
    if (auto agent = state.agents.find(task.id); agent != state.agents.end()) {
      auto session = agent->second.session_id;
      state.agents.erase(agent);
      host.stop_chat(session, task.state == TaskState::Done ? "by the mission when its task was done" : "by the mission when it ended");
    }
  }

  missions::Report report;
  bool all_done = true;
  for (const auto& task : tasks) {
    // One task in any other state clears this for good, which fails the mission further down.
    all_done = all_done && task.state == TaskState::Done;
    switch (task.state) {
      case TaskState::Done: {
        auto [merged, note] = placement(task, integration);
        (merged ? report.integrated : report.not_integrated).push_back(report_task(task, integration, note));
        break;
      }
      case TaskState::Blocked: report.blocked.push_back(report_task(task, integration, task.error)); break;
      case TaskState::Cancelled: report.cancelled.push_back(report_task(task, integration, task.error)); break;
      // Takes failed tasks and any state not named above, so a task that never finished is still
      // reported.
      default: report.failed.push_back(report_task(task, integration, task.error)); break;
    }
  }
  if (integration) {
    // The loop above filled the list in task order; this puts it in the order of the integration.
    sort_by_integration(report.integrated, tasks, integration->outcome);
    report.review_branch = integration->outcome.review_branch;
    report.review_path = integration->outcome.review_path;
    report.review_commit = integration->outcome.review_commit;
  }
  report.final_verification = verification;
  report.unverified = !mission.verify_command.has_value();

  const auto n = tasks.size();
  const auto merged = report.integrated.size();
  // A branch that received no task's work reads the same as no branch.
  if (!report.review_branch || merged == 0) {
    report.summary = "none of the " + std::to_string(n) + " task" + plural(n) + " got into a review branch";
  } else {
    report.summary = std::to_string(merged) + " of " + std::to_string(n) + " task" + plural(n) + " " +
                     (mission.verify_command ? "verified" : "collected (not verified)") + " and merged into " +
                     *report.review_branch;
  }
  if (verification) {
    report.summary += verification->passed ? "; the merged result passed its verification"
                                           : "; the merged result failed its verification";
  }
  // Done but unmerged tasks count here too. With 3 tasks, 2 merged and 1 blocked, the summary
  // reads "2 of 3 tasks verified and merged into" the branch, ending in "; 1 did not".
  auto left_out =
      report.blocked.size() + report.failed.size() + report.cancelled.size() + report.not_integrated.size();
  if (left_out != 0) report.summary += "; " + std::to_string(left_out) + " did not";

  std::optional<std::string> failure = reason;
  // The first cause found is the one stored: the caller's reason, then tasks left out, then a
  // failed merged check. With 3 tasks and 2 merged, the text is "1 of 3 tasks did not get into the
  // review branch". A mission without tasks cannot fail here.
  if (!failure && n != 0 && (!all_done || !report.not_integrated.empty())) {
    failure = std::to_string(n - merged) + " of " + std::to_string(n) + " task" + plural(n) +
              " did not get into the review branch";
  }
  if (!failure && verification && !verification->passed) failure = "the merged result failed its verification";

  auto locked = database->lock();
  // Without tasks there is nothing to report, so the mission's stored report is left alone.
  if (n != 0) {
    TRY(missions::mission_set_report(*locked, mission.id, report));
  }
  auto end = failure ? missions::MissionState::Failed : missions::MissionState::Done;
  TRY(missions::mission_set_state(*locked, mission.id, end, failure));
  // A failure comes first and the summary follows it; with no tasks the failure stands alone,
  // since "none of the 0 tasks" would say nothing.
  std::string detail = !failure ? report.summary : n == 0 ? *failure : *failure + ". " + report.summary;
  return missions::mission_event_add(*locked, mission.id, std::nullopt, failure ? "failed" : "done", detail);
}

}  // namespace zuvo::vantor
