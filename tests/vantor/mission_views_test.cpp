// The mission list of the open folder and a mission's view: key order, counts, the log's order and
// the engine's sessions.
#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/mission_views.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;
using nlohmann::ordered_json;

// ordered_json keeps keys in insertion order, so comparing this vector checks the order of the
// keys as well as their names.
std::vector<std::string> keys(const ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

struct MissionViewsTest : testing::MissionRepoTest {
  MissionEngine engine;

  // Stores a draft mission whose plan has two tasks, with b depending on a. The tests then address
  // the tasks by mission id and key, such as v1-a. A failed ASSERT in here ends only this helper,
  // not the test that called it.
  void add(const std::string& id, const std::string& folder, std::uint64_t created) {
    missions::Mission mission{.id = id, .repo_root = repo.string(), .folder = folder, .objective = "o",
                              .state = MissionState::Draft, .planner = "claude", .worker = "codex",
                              .max_parallel = 1, .max_rounds = 0, .verify_timeout_secs = 60, .created_ms = created};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, mission));
    ASSERT_TRUE(missions::mission_plan_store(*locked, id, {{"a", "A", "", {"src"}, {}}, {"b", "B", "", {}, {"a"}}},
                                             "codex"));
  }
};

TEST_F(MissionViewsTest, ListShowsTheOpenFoldersMissionsNewestFirstWithCounts) {
  add("v1", repo.string(), 1);
  // The trailing slash must not make this a different folder. v3 lies outside the repo and is the
  // newest, so without the folder filter it would lead the list.
  add("v2", repo.string() + "/", 2);
  add("v3", (dir / "other").string(), 3);
  {
    // The inner block gives the lock back before mission_list works on the same database.
    auto locked = database->lock();
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Ready));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Running));
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-b", TaskState::Blocked, "a did not finish"));
  }
  testing::FakeMissionHost none(database, data, "");
  // The result is an empty array and not an error, although three missions are stored.
  EXPECT_EQ(mission_list(none).value(), ordered_json::array());
  testing::FakeMissionHost host(database, data, repo);
  auto list = mission_list(host).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["mission"]["id"], "v2");
  EXPECT_EQ(list[1]["mission"]["id"], "v1");
  // The running v1-a counts as busy and the blocked v1-b as stopped, so 0 done + 1 busy + 1
  // stopped makes the total of 2.
  EXPECT_EQ(list[1]["counts"].dump(), R"({"total":2,"done":0,"busy":1,"stopped":1})");
  EXPECT_EQ(keys(list[1]), (std::vector<std::string>{"mission", "counts"}));
}

TEST_F(MissionViewsTest, ViewHoldsEverythingInItsOrder) {
  add("v1", repo.string(), 1);
  {
    auto locked = database->lock();
    // The details "0", "1" and "2" number the events, so the checks below can tell their order.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(missions::mission_event_add(*locked, "v1", std::nullopt, "note", std::to_string(i)));
  }
  // Sessions come from the engine's tables and not from the database, keyed by task id here and by
  // mission id for the planner. v1-b gets none, so the view must leave it out.
  engine.tables().task_sessions["v1-a"] = 12;
  engine.tables().planner_sessions["v1"] = 11;
  testing::FakeMissionHost host(database, data, repo);
  EXPECT_EQ(mission_view(engine, host, "v9").error().message(), "not found: there is no VANTOR mission v9");
  auto view = mission_view(engine, host, "v1").value();
  // Whole key lists are compared, so a key that is added, dropped or moved in the view fails here.
  EXPECT_EQ(keys(view), (std::vector<std::string>{"mission", "tasks", "edges", "events", "sessions", "plannerSession",
                                                  "review"}));
  EXPECT_EQ(keys(view["mission"]),
            (std::vector<std::string>{"id", "repoRoot", "folder", "objective", "state", "planner", "worker", "mode",
                                      "maxParallel", "maxRounds", "verifyCommand", "verifyTimeoutSecs",
                                      "allowUncommitted", "worktreeMission", "plannerConversation", "report", "error",
                                      "createdMs", "updatedMs"}));
  EXPECT_EQ(keys(view["tasks"][0]),
            (std::vector<std::string>{"id", "missionId", "key", "position", "title", "detail", "scope", "engine",
                                      "state", "rounds", "worktreeId", "conversationId", "summary", "verification",
                                      "error", "startedMs", "finishedMs", "updatedMs"}));
  EXPECT_EQ(view["tasks"][0]["scope"].dump(), R"(["src"])");
  // An edge runs from the dependency to the task that waits for it: b lists a, which gives v1-a to
  // v1-b.
  EXPECT_EQ(view["edges"].dump(), R"([{"fromTask":"v1-a","toTask":"v1-b"}])");
  ASSERT_EQ(view["events"].size(), 3u);
  EXPECT_EQ(view["events"][0]["detail"], "0");
  EXPECT_EQ(view["events"][2]["detail"], "2");
  EXPECT_EQ(keys(view["events"][0]), (std::vector<std::string>{"id", "missionId", "taskId", "atMs", "kind", "detail"}));
  EXPECT_EQ(view["sessions"].dump(), R"({"v1-a":12})");
  EXPECT_EQ(view["plannerSession"], 11);
  // Indexing a non-const JSON object with a missing key yields null too, so it is the key list
  // above that proves review is present.
  EXPECT_TRUE(view["review"].is_null());
  EXPECT_EQ(view["mission"]["state"], "draft");
  EXPECT_TRUE(view["mission"]["mode"].is_null());
}

}  // namespace
}  // namespace zuvo::vantor
