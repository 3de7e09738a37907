// Starting a ready task with a fake host: what the agent is started with, and what the task and the
// mission's log say afterwards for a start, a refused start, a blocked worktree and a mission that
// stopped meanwhile.
#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/task_start.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using missions::TaskState;

// Fixture for one task start at a time. `SetUp` leaves mission `v1` running with `a` ready and `b`
// depending on it; `start` then does what a pass does before a start and calls `task_start`
// directly, so its results can be checked as soon as it returns.
struct TaskStartTest : testing::MissionRepoTest {
  std::shared_ptr<testing::FakeMissionHost> host;
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  missions::Mission mission;

  void SetUp() override {
    // The base has to be set up first, since the database, the data folder and the repository used
    // below come from it.
    MissionRepoTest::SetUp();
    host = std::make_shared<testing::FakeMissionHost>(database, data, repo);
    // Its worktree mission is the one the tasks' worktrees are made under; a mission without one
    // cannot give its tasks any.
    auto first = worktree("setup");
    mission = {.id = "v1", .repo_root = repo.string(), .folder = repo.string(), .objective = "Build it",
               .state = MissionState::Ready, .planner = "claude", .worker = "claude", .max_parallel = 2,
               .max_rounds = 1, .verify_timeout_secs = 60, .worktree_mission = first.mission_id};
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_insert(*locked, mission));
    std::vector<missions::PlannedTask> plan = {{"a", "First", "do a", {}, {}}, {"b", "Second", "do b", {}, {"a"}}};
    ASSERT_TRUE(missions::mission_plan_store(*locked, "v1", plan, "claude"));
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Running));
    // `b` is left alone because it waits for `a`; a test that wants to start it sets it Ready
    // itself.
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-a", TaskState::Ready));
    mission.state = MissionState::Running;
  }

  missions::MissionTask task(const std::string& id) {
    auto locked = database->lock();
    return missions::task_get(*locked, id).value();
  }

  // Each guard ends with its block, so `task_start` is called with neither the database nor the
  // engine locked and can take both itself.
  void start(const std::string& task_id) {
    std::vector<missions::MissionTask> tasks;
    std::vector<missions::MissionEdge> edges;
    {
      auto locked = database->lock();
      tasks = missions::mission_tasks(*locked, "v1").value();
      edges = missions::mission_edges(*locked, "v1").value();
    }
    {
      auto held = engine->lock();
      // The caller marks the task busy, and `task_start` is the one that takes the mark away, as
      // the first test checks.
      engine->tables().busy_tasks.insert(task_id);
    }
    task_start({task(task_id), mission, tasks, edges}, host, engine);
  }

  // kind: detail, oldest first.
  std::vector<std::string> log() {
    auto locked = database->lock();
    std::vector<std::string> out;
    auto events = missions::mission_events_newest(*locked, "v1", 50).value();
    for (const auto& e : events) {
      // Events come newest first, so each older one goes to the front.
      out.insert(out.begin(), e.kind + ": " + e.detail.value_or(""));
    }
    return out;
  }
};

TEST_F(TaskStartTest, StartedAgentWorksInTheTasksWorktree) {
  host->conversation = "conv-a";
  // A note left by an earlier attempt has to reach the agent once: it is found in the first
  // message and gone from the table afterwards.
  engine->tables().retry_notes["v1-a"] = "the last attempt was cancelled.";
  start("v1-a");
  ASSERT_EQ(host->starts.size(), 1u);
  const auto& started = host->starts[0];
  EXPECT_EQ(started.start.engine, "claude");
  EXPECT_EQ(started.start.title, "VANTOR a \u00b7 First");
  EXPECT_EQ(started.start.mission_id, "v1");
  auto a = task("v1-a");
  EXPECT_EQ(started.start.worktree_id, a.worktree_id);
  // Two empty ids would also compare equal above, so this shows that there is a worktree, and it
  // guards the dereference that follows.
  ASSERT_TRUE(a.worktree_id);
  // The worktree's owner is the task's key and title, the name that later messages use for its
  // work.
  EXPECT_EQ(row(*a.worktree_id).owner, "a First");
  EXPECT_NE(started.start.first_message.find("the last attempt was cancelled."), std::string::npos);
  EXPECT_EQ(a.state, TaskState::Running);
  EXPECT_TRUE(a.started_ms);
  EXPECT_EQ(a.conversation_id, "conv-a");
  EXPECT_EQ(log(), std::vector<std::string>{"started: Claude Code works on a in its own worktree"});
  // Held to the end of the test, so the handler and the inbox below are used while the engine is
  // locked.
  auto held = engine->lock();
  // The first generation a new engine draws is 1. Agent, session and generation are recorded
  // together, so that later messages can be matched to this start.
  EXPECT_EQ(engine->tables().agents.at("v1-a").generation, 1u);
  EXPECT_EQ(engine->tables().agents.at("v1-a").session_id, started.session_id);
  EXPECT_EQ(engine->tables().task_sessions.at("v1-a"), started.session_id);
  EXPECT_TRUE(engine->tables().busy_tasks.empty());
  EXPECT_TRUE(engine->tables().retry_notes.empty());
  // The start has no return value; it reports the mission as changed through this set.
  EXPECT_EQ(engine->changed().take_all(), std::set<std::string>{"v1"});

  // The handler it was started with reports under that task and generation.
  started.handler(agents::ChatEvent::exit(0));
  auto messages = engine->inbox()->take_all();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<AgentExited>(messages[0]).id, "v1-a");
  EXPECT_EQ(std::get<AgentExited>(messages[0]).generation, 1u);
}

// The log entry names the task, while the task's own reason leaves it out. No agent is registered,
// and the generation that was drawn is not given back.
TEST_F(TaskStartTest, RefusedStartFailsTheTaskAndUsesTheGenerationUp) {
  host->start_error = CommandError::terminal("no such program");
  start("v1-a");
  auto a = task("v1-a");
  EXPECT_EQ(a.state, TaskState::Failed);
  EXPECT_EQ(a.error, "the agent could not start: terminal: no such program");
  EXPECT_EQ(log(), std::vector<std::string>{"failed: a could not start its agent: terminal: no such program"});
  EXPECT_EQ(engine->generations_drawn(), 1u);
  EXPECT_TRUE(engine->tables().agents.empty());
}

// The dependency's agent is at work but nothing has been collected from it. That blocks the task
// rather than failing it.
TEST_F(TaskStartTest, UncollectedDependencyBlocksTheTask) {
  // `a` must be started first to have a worktree at all; without one the reason for `b` would be a
  // different one.
  start("v1-a");
  {
    auto locked = database->lock();
    // Set by hand, since a pass would not make `b` ready before `a` is done.
    ASSERT_TRUE(missions::task_set_state(*locked, "v1-b", TaskState::Ready));
  }
  start("v1-b");
  auto b = task("v1-b");
  EXPECT_EQ(b.state, TaskState::Blocked);
  EXPECT_EQ(b.error, "a First has not been collected yet");
  EXPECT_EQ(log().back(), "blocked: b could not start: a First has not been collected yet");
  // The one start is that of `a`; `b` was stopped before the host was asked.
  EXPECT_EQ(host->starts.size(), 1u);
}

// The mission is cancelled in the database while the copy passed to `task_start` still says
// Running, so the state has to be read again before the agent starts.
TEST_F(TaskStartTest, MissionStoppedMeanwhileStartsNothing) {
  {
    auto locked = database->lock();
    ASSERT_TRUE(missions::mission_set_state(*locked, "v1", MissionState::Cancelled));
  }
  start("v1-a");
  EXPECT_TRUE(host->starts.empty());
  auto a = task("v1-a");
  // The task is not failed: it goes back to being merely Ready, with nothing in the log.
  EXPECT_EQ(a.state, TaskState::Ready);
  EXPECT_TRUE(a.worktree_id);  // the worktree made stays recorded
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(engine->changed().take_all(), std::set<std::string>{"v1"});
}

}  // namespace
}  // namespace zuvo::vantor
