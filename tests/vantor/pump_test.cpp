// Engine passes over a planning mission with a fake host: the planner starts once, and its reply,
// failure or exit decides the mission.
#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "vantor/planner.hpp"
#include "vantor/pump.hpp"

namespace zuvo::vantor {
namespace {

using agents::ChatEvent;
using missions::MissionState;
using nlohmann::json;

// Fixture for whole engine passes. `planning_mission` stores a mission in Planning, `vantor_pump`
// runs one pass, and the tests play the planner by calling the handler that the fake host kept
// from the start.
struct PumpTest : testing::MissionRepoTest {
  // Replaced by each `planning_mission` call, so `starts` counts the starts of the latest mission
  // alone.
  std::shared_ptr<testing::FakeMissionHost> host;
  // Kept across the missions of one test, so whatever an earlier mission leaves in its tables is
  // still there for the next one.
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  int missions_made = 0;

  // The objective is padded with blanks and a newline on purpose, to show that the prompt carries
  // it trimmed. Without a command the mission has nothing to verify with.
  std::string planning_mission(std::optional<std::string> command = std::nullopt) {
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
    auto id = "v" + std::to_string(++missions_made);
    missions::Mission mission{.id = id, .repo_root = repo.string(), .folder = repo.string(),
                              .objective = "  Add a parser \n", .state = MissionState::Draft, .planner = "claude",
                              .worker = "codex", .max_parallel = 2, .max_rounds = 1,
                              .verify_command = std::move(command), .verify_timeout_secs = 60};
    auto locked = database->lock();
    EXPECT_TRUE(missions::mission_insert(*locked, mission));
    EXPECT_TRUE(missions::mission_set_state(*locked, id, MissionState::Planning));
    return id;
  }

  missions::Mission stored(const std::string& id) {
    auto locked = database->lock();
    return missions::mission_get(*locked, id).value();
  }
  // Gives `kind: detail` of the newest log entry, or an empty string when the mission has none.
  std::string last_event(const std::string& id) {
    auto locked = database->lock();
    auto events = missions::mission_events_newest(*locked, id, 1).value();
    return events.empty() ? "" : events[0].kind + ": " + events[0].detail.value_or("");
  }
};

TEST_F(PumpTest, PlannerStartsOnceWithItsPrompt) {
  auto id = planning_mission("make test");
  host->conversation = "planner-conv";
  // A pass returns the ids of the missions it changed. The second pass finds the planner already
  // started and returns nothing, which is what keeps a mission from getting two planners.
  EXPECT_EQ(vantor_pump(engine, host), std::vector<std::string>{id});
  EXPECT_EQ(vantor_pump(engine, host), std::vector<std::string>{});
  ASSERT_EQ(host->starts.size(), 1u);
  const auto& start = host->starts[0].start;
  EXPECT_EQ(start.title, "VANTOR planner");
  EXPECT_EQ(start.engine, "claude");
  // A planner start carries neither a mode nor a worktree, whereas a task's agent is started with
  // the worktree made for it.
  EXPECT_FALSE(start.mode);
  EXPECT_FALSE(start.worktree_id);
  // `ends_with` also proves that nothing follows the objective, so the trailing blank and newline
  // of the stored text were dropped.
  EXPECT_TRUE(start.first_message.ends_with("\n\nObjective:\nAdd a parser")) << start.first_message;
  EXPECT_NE(start.first_message.find("\nZUVOFORGE runs `make test` in each task's worktree when its agent is done, and "
                                     "again on the merged result.\nReply with a short explanation"),
            std::string::npos);
  EXPECT_EQ(stored(id).planner_conversation, "planner-conv");
  // The log uses the engine's display name, while the start request above carries the plain id
  // `claude`.
  EXPECT_EQ(last_event(id), "planning: Claude Code reads the repository and writes the plan");
  EXPECT_EQ(stored(id).state, MissionState::Planning);
}

// Each case starts a planner in one pass, feeds it events, and lets the next pass decide the
// mission.
TEST_F(PumpTest, WhatThePlannersEndMakesOfTheMission) {
  // The plan sits in a fenced block after a line of prose, so the reader has to find the JSON
  // inside the reply.
  const std::string plan = "Here is the plan.\n```json\n{\"tasks\": [{\"id\": \"t1\", \"title\": \"Parse\"}, "
                           "{\"id\": \"t2\", \"title\": \"Test\", \"dependsOn\": [\"t1\"]}]}\n```\n";
  struct Case {
    std::string name;
    std::vector<ChatEvent> events;
    MissionState state;
    std::string outcome;  // the error, or the last log entry when the plan was stored
  };
  // Quoted replies are trimmed and cut. In the long case the reply has 414 characters: the JSON
  // and its blank take 14, followed by 400 times `x`. The message keeps 299 of them, so 299 - 14 =
  // 285 times `x` remain, and the ellipsis makes it 300.
  const std::vector<Case> cases = {
      {"a fenced plan", {ChatEvent::message({{"type", "result"}, {"result", plan}})}, MissionState::Ready,
       "planned: the plan has 2 tasks; it waits for your approval"},
      {"prose only (M1)", {ChatEvent::message({{"type", "result"}, {"result", "  I could not decide.\n"}})},
       MissionState::Failed, "the planner's reply holds no JSON plan. It replied: “I could not decide.”"},
      {"a long reply with JSON but no task list",
       {ChatEvent::message({{"type", "result"}, {"result", "{\"steps\": []} " + std::string(400, 'x')}})},
       MissionState::Failed,
       "the planner's reply holds no usable plan: the plan has no \"tasks\" list. It replied: “{\"steps\": []} " +
           std::string(299 - 14, 'x') + "…”"},
      {"failed turn (M3)",
       {ChatEvent::message({{"type", "result"}, {"is_error", true}, {"errors", {"rate limited"}}})},
       MissionState::Failed, "the planner's turn failed: rate limited"},
      {"exit 3 (M4)", {ChatEvent::exit(3)}, MissionState::Failed,
       "the planner ended with exit code 3 before it replied with a plan"},
  };
  for (const auto& c : cases) {
    auto id = planning_mission();
    // This pass starts the planner and so hands the host the handler; without it `starts[0]` would
    // not exist.
    vantor_pump(engine, host);
    ASSERT_EQ(host->starts.size(), 1u) << c.name;
    for (const auto& event : c.events) host->starts[0].handler(event);
    // The events take effect in this pass. Missions of earlier cases are already Ready or Failed,
    // so the current id is the single one returned.
    EXPECT_EQ(vantor_pump(engine, host), std::vector<std::string>{id}) << c.name;
    auto mission = stored(id);
    EXPECT_EQ(mission.state, c.state) << c.name;
    if (c.state == MissionState::Ready) {
      EXPECT_EQ(last_event(id), c.outcome) << c.name;
      auto locked = database->lock();
      auto tasks = missions::mission_tasks(*locked, id).value();
      ASSERT_EQ(tasks.size(), 2u) << c.name;
      // The plan names no engine, so its tasks fall to the mission's worker rather than to the
      // planner's engine.
      EXPECT_EQ(tasks[0].engine, "codex") << c.name;
    } else {
      EXPECT_EQ(mission.error, c.outcome) << c.name;
    }
    // The planner's entry has to go whether it delivered a plan or failed, since a mission that is
    // planned again needs a new planner.
    EXPECT_FALSE(engine->tables().planners.contains(id)) << c.name;
  }
}

// A refused start is settled within the same pass: there is no agent whose exit could end the
// mission later.
TEST_F(PumpTest, PlannerThatCannotStartEndsTheMission) {
  auto id = planning_mission();
  host->start_error = CommandError::terminal("claude is not installed");
  EXPECT_EQ(vantor_pump(engine, host), std::vector<std::string>{id});
  EXPECT_EQ(stored(id).state, MissionState::Failed);
  EXPECT_EQ(stored(id).error, "the planner could not start: terminal: claude is not installed");
  // The generation is drawn before the host is asked, so a refused start uses its number up.
  EXPECT_EQ(engine->generations_drawn(), 1u);
}

}  // namespace
}  // namespace zuvo::vantor
