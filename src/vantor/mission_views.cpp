/*
 * Turns stored missions into the JSON the pages read. The list needs only the database, while the
 * full view also reads the session tables of the engine and so takes the missions lock first, then
 * the database lock. Both go through the same converters, so a mission looks alike in either
 * answer. The ordered JSON type keeps keys in the order they are assigned, which makes the
 * assignment order below part of the output.
 */
#include "vantor/mission_views.hpp"

#include <algorithm>

#include "common/try.hpp"
#include "git/worktree_records.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "missions/report_json.hpp"

namespace zuvo::vantor {

namespace {

using nlohmann::ordered_json;
using missions::TaskState;

// Caps the log part of a view, so a long mission does not make each answer longer without end.
constexpr std::size_t kViewEvents = 200;

// Keeps the key in the output with null when there is no value, so a reader finds the same keys in
// every object.
template <typename T>
ordered_json optional_value(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json event_to_json(const missions::MissionEvent& event) {
  ordered_json out;
  out["id"] = event.id;
  out["missionId"] = event.mission_id;
  out["taskId"] = optional_value(event.task_id);
  out["atMs"] = event.at_ms;
  out["kind"] = event.kind;
  out["detail"] = optional_value(event.detail);
  return out;
}

// Pending and ready tasks appear only in the total. Five tasks that are done, running, verifying,
// blocked and ready give total 5, done 1, busy 2 and stopped 1; the one left over is still
// waiting.
ordered_json counts_of(const std::vector<missions::MissionTask>& tasks) {
  std::uint32_t done = 0, busy = 0, stopped = 0;
  for (const auto& task : tasks) {
    // Each comparison adds 1 when true and 0 when false.
    done += task.state == TaskState::Done;
    busy += task.state == TaskState::Running || task.state == TaskState::Verifying;
    stopped += task.state == TaskState::Blocked || task.state == TaskState::Failed || task.state == TaskState::Cancelled;
  }
  ordered_json out;
  out["total"] = static_cast<std::uint32_t>(tasks.size());
  out["done"] = done;
  out["busy"] = busy;
  out["stopped"] = stopped;
  return out;
}

}  // namespace

ordered_json mission_to_json(const missions::Mission& mission) {
  ordered_json out;
  out["id"] = mission.id;
  out["repoRoot"] = mission.repo_root;
  out["folder"] = mission.folder;
  out["objective"] = mission.objective;
  out["state"] = missions::to_text(mission.state);
  out["planner"] = mission.planner;
  out["worker"] = mission.worker;
  // The mode is an enum and has to become text first, so the plain optional helper does not fit
  // here.
  out["mode"] = mission.mode ? ordered_json(missions::to_text(*mission.mode)) : ordered_json(nullptr);
  out["maxParallel"] = mission.max_parallel;
  out["maxRounds"] = mission.max_rounds;
  out["verifyCommand"] = optional_value(mission.verify_command);
  out["verifyTimeoutSecs"] = mission.verify_timeout_secs;
  out["allowUncommitted"] = mission.allow_uncommitted;
  out["worktreeMission"] = optional_value(mission.worktree_mission);
  out["plannerConversation"] = optional_value(mission.planner_conversation);
  // The report converter returns text. Parsing it back nests a real object in the answer;
  // assigning the text directly would give the pages a quoted string.
  out["report"] = mission.report ? ordered_json::parse(missions::report_json(*mission.report)) : ordered_json(nullptr);
  out["error"] = optional_value(mission.error);
  out["createdMs"] = mission.created_ms;
  out["updatedMs"] = mission.updated_ms;
  return out;
}

ordered_json task_to_json(const missions::MissionTask& task) {
  ordered_json out;
  out["id"] = task.id;
  out["missionId"] = task.mission_id;
  out["key"] = task.key;
  out["position"] = task.position;
  out["title"] = task.title;
  out["detail"] = task.detail;
  out["scope"] = task.scope;
  out["engine"] = task.engine;
  out["state"] = missions::to_text(task.state);
  out["rounds"] = task.rounds;
  out["worktreeId"] = optional_value(task.worktree_id);
  out["conversationId"] = optional_value(task.conversation_id);
  out["summary"] = optional_value(task.summary);
  // Parsed back from text for the same reason as the mission's report.
  out["verification"] = task.verification ? ordered_json::parse(missions::verification_json(*task.verification))
                                          : ordered_json(nullptr);
  out["error"] = optional_value(task.error);
  out["startedMs"] = optional_value(task.started_ms);
  out["finishedMs"] = optional_value(task.finished_ms);
  out["updatedMs"] = task.updated_ms;
  return out;
}

Result<ordered_json> mission_list(MissionHost& host) {
  auto root = host.workspace_root();
  auto out = ordered_json::array();
  // No open folder is an ordinary case and gives an empty array, not an error.
  if (!root) return out;
  auto database = host.db();
  // Held across the whole loop, so the missions and their counts come from one unbroken read. The
  // engine's tables are not used, so the missions lock is not needed.
  auto locked = database->lock();
  auto missions = TRY(missions::missions_in_folder(*locked, root->string()));
  for (const auto& mission : missions) {
    // One query per mission; a single failing one fails the whole list.
    auto tasks = TRY(missions::mission_tasks(*locked, mission.id));
    ordered_json item;
    item["mission"] = mission_to_json(mission);
    item["counts"] = counts_of(tasks);
    out.push_back(std::move(item));
  }
  return out;
}

Result<ordered_json> mission_view(MissionEngine& engine, MissionHost& host, const std::string& id) {
  // Read under both locks; the answer is written after they are released.
  missions::Mission mission;
  std::vector<missions::MissionTask> tasks;
  std::vector<missions::MissionEdge> edges;
  std::vector<missions::MissionEvent> events;
  std::vector<std::pair<std::string, std::uint32_t>> sessions;
  std::optional<std::uint32_t> planner_session;
  std::optional<git::WorktreeMission> review;
  {
    // The missions lock must come before the database lock, as everywhere in the engine. Holding
    // both keeps the session tables and the rows in step with each other.
    auto held = engine.lock();
    auto database = host.db();
    auto locked = database->lock();
    mission = TRY(missions::mission_get(*locked, id));
    tasks = TRY(missions::mission_tasks(*locked, id));
    for (const auto& task : tasks) {
      // A task that never had a session is simply absent from the answer. The entries outlive the
      // agents, so a finished task can still be listed.
      if (auto found = held->task_sessions.find(task.id); found != held->task_sessions.end()) {
        sessions.emplace_back(task.id, found->second);
      }
    }
    if (mission.worktree_mission) {
      // A lookup that yields no row is not an error: the review stays empty and shows as null, and
      // the rest of the view is still returned.
      if (auto row = git::worktree_mission_by_id(*locked, *mission.worktree_mission)) review = std::move(*row);
    }
    edges = TRY(missions::mission_edges(*locked, id));
    events = TRY(missions::mission_events_newest(*locked, id, kViewEvents));
    if (auto found = held->planner_sessions.find(id); found != held->planner_sessions.end()) {
      planner_session = found->second;
    }
  }
  // The query has to take the newest entries first for the limit to drop the old ones; the pages
  // read the log from oldest to newest.
  std::ranges::reverse(events);
  ordered_json view;
  view["mission"] = mission_to_json(mission);
  view["tasks"] = ordered_json::array();
  for (const auto& task : tasks) view["tasks"].push_back(task_to_json(task));
  view["edges"] = ordered_json::array();
  // Pairs that each start with a string become one object, so every edge is written with two named
  // ends.
  for (const auto& [from, to] : edges) view["edges"].push_back({{"fromTask", from}, {"toTask", to}});
  view["events"] = ordered_json::array();
  for (const auto& event : events) view["events"].push_back(event_to_json(event));
  // Set up as an object beforehand, so a mission without sessions gives {} and not null; the
  // arrays above are prepared for the same reason.
  view["sessions"] = ordered_json::object();
  for (const auto& [task_id, session] : sessions) view["sessions"][task_id] = session;
  view["plannerSession"] = optional_value(planner_session);
  view["review"] = review ? ordered_json(*review) : ordered_json(nullptr);
  return view;
}

}  // namespace zuvo::vantor
