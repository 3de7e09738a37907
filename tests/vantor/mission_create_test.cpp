// Creating a mission: each refusal in its order, and what a mission with and without a plan starts
// as.
#include "fake_mission_host.hpp"
#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_store.hpp"
#include "vantor/mission_create.hpp"

namespace zuvo::vantor {
namespace {

using missions::MissionState;
using nlohmann::json;

// Valid settings that each case changes in one or two places. The objective and the verification
// command have spaces or a newline around them on purpose, to show later that they are trimmed.
json settings() {
  return {{"objective", " Add a parser "}, {"planner", "claude"}, {"worker", "codex"}, {"mode", "editAuto"},
          {"maxParallel", 2}, {"maxRounds", 1}, {"verifyCommand", " sh verify.sh\n"}, {"verifyTimeoutSecs", 60},
          {"allowUncommitted", false}};
}

struct MissionCreateTest : testing::MissionRepoTest {
  MissionEngine engine;

  // Lays the changes over the valid settings, key by key, and returns the refusal or "ok". The
  // prefix "settings: " marks a refusal while the JSON was read; without it the refusal came from
  // mission_create.
  std::string refusal(json changes, testing::FakeMissionHost* host_override = nullptr,
                      std::optional<std::vector<missions::PlannedTask>> plan = std::nullopt) {
    auto value = settings();
    value.update(changes);
    auto config = mission_config_from_json(value);
    if (!config) return "settings: " + config.error().message();
    testing::FakeMissionHost host(database, data, repo);
    auto made = mission_create(engine, host_override ? *host_override : host, *config, std::move(plan));
    return made ? "ok" : made.error().message();
  }
};

TEST_F(MissionCreateTest, RefusalsInTheirOrder) {
  struct Case {
    json changes;
    std::string error;
  };
  // Rows with two faults fix the order of the checks: an objective of 6001 characters is named
  // before the planner "gemini", and plan mode before 9 parallel tasks. The numbers sit just
  // outside their ranges, such as 0 and 5 for 1 to 4, or 9 and 3601 for 10 to 3600 seconds. The
  // timeout is checked even when there is no command, and "Claude" is refused because names are
  // compared with their case.
  const std::vector<Case> cases = {
      {{{"objective", " \n "}}, "invalid input: the mission needs an objective"},
      {{{"objective", std::string(6001, 'o')}, {"planner", "gemini"}},
       "invalid input: the objective is longer than 6000 characters"},
      {{{"planner", "Claude"}, {"worker", "x"}},
       "invalid input: the planner must be Claude Code or Codex (the agents whose progress ZUVOFORGE can follow), not "
       "Claude"},
      {{{"worker", "aider"}},
       "invalid input: the worker must be Claude Code or Codex (the agents whose progress ZUVOFORGE can follow), not aider"},
      {{{"mode", "plan"}, {"maxParallel", 9}},
       "invalid input: the agents of a mission change files; plan mode is for the planner only"},
      {{{"maxParallel", 0}}, "invalid input: between 1 and 4 tasks run at the same time"},
      {{{"maxParallel", 5}}, "invalid input: between 1 and 4 tasks run at the same time"},
      {{{"maxRounds", 4}}, "invalid input: at most 3 correction rounds"},
      {{{"verifyCommand", "make\ttest"}}, "invalid input: the verification command must be one line of at most 500 characters"},
      {{{"verifyCommand", std::string(501, 'x')}},
       "invalid input: the verification command must be one line of at most 500 characters"},
      {{{"verifyCommand", nullptr}, {"verifyTimeoutSecs", 9}},
       "invalid input: the verification timeout must be between 10 s and 1 h"},
      {{{"verifyTimeoutSecs", 3601}}, "invalid input: the verification timeout must be between 10 s and 1 h"},
      {{{"mode", "sideways"}}, "settings: invalid input: unknown mode sideways"},
      {{{"maxRounds", "2"}}, "settings: invalid input: `maxRounds` has the wrong type"},
  };
  // The changes are printed with a failure, as they are the only thing that tells one row from
  // another.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.changes), c.error) << c.changes.dump();

  // An empty plan is not the same as no plan: nullopt asks for a planner, while a given list
  // without tasks is refused.
  EXPECT_EQ(refusal(json::object(), nullptr, std::vector<missions::PlannedTask>{}),
            "invalid input: the plan has no tasks");
  // From here on the settings are valid and the host is at fault: no open folder, then a folder
  // that is not trusted, then one outside any git repository.
  testing::FakeMissionHost no_workspace(database, data, "");
  EXPECT_EQ(refusal(json::object(), &no_workspace), "no workspace is open");
  testing::FakeMissionHost untrusted(database, data, repo);
  untrusted.trusted = false;
  EXPECT_EQ(refusal(json::object(), &untrusted),
            "VANTOR's agents run without their own folder trust prompt, so a mission needs a folder you trust: trust "
            "this folder first.");
  testing::FakeMissionHost not_a_repo(database, data, dir / "data");
  EXPECT_EQ(refusal(json::object(), &not_a_repo),
            "invalid input: VANTOR runs every task in a worktree of its own, which is not possible here: the folder is "
            "not a git repository");
  // Comes last because the file stays: every check above ran on a checkout without changes. The
  // same checkout is then accepted once uncommitted changes are allowed.
  testing::put(repo / "dirty.txt", "x\n");
  EXPECT_TRUE(refusal(json::object()).starts_with("Your checkout has 1 uncommitted change."));
  EXPECT_EQ(refusal({{"allowUncommitted", true}}), "ok");
}

TEST_F(MissionCreateTest, WithoutAPlanItPlansWithAPlanItWaits) {
  testing::FakeMissionHost host(database, data, repo);
  auto config = mission_config_from_json(settings()).value();
  // No plan is passed, so the mission starts in Planning and its tasks are left to the planner.
  auto planning = mission_create(engine, host, config, std::nullopt).value();
  EXPECT_EQ(planning.state, MissionState::Planning);
  // The settings held " Add a parser "; the stored objective has lost the spaces around it, and
  // the command below its newline.
  EXPECT_EQ(planning.objective, "Add a parser");
  EXPECT_EQ(planning.verify_command, "sh verify.sh");
  EXPECT_EQ(planning.mode, missions::AgentMode::EditAuto);
  EXPECT_EQ(planning.folder, repo.string());
  // Ten characters in all: the prefix "vm" and eight more.
  EXPECT_EQ(planning.id.size(), 10u);
  EXPECT_TRUE(planning.id.starts_with("vm"));

  // The plan given here skips the planner, but not the approval: the mission starts as Ready and
  // does not run.
  auto ready = mission_create(engine, host, config, std::vector<missions::PlannedTask>{{"T 1", "Parse", "", {}, {}}})
                   .value();
  EXPECT_EQ(ready.state, MissionState::Ready);
  auto locked = database->lock();
  auto tasks = missions::mission_tasks(*locked, ready.id).value();
  ASSERT_EQ(tasks.size(), 1u);
  // The planned task names no engine and gets the mission's worker, codex, not its planner,
  // claude.
  EXPECT_EQ(tasks[0].engine, "codex");
  // Asks for up to five events, so that a size of 1 shows nothing else was logged.
  auto events = missions::mission_events_newest(*locked, ready.id, 5).value();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*events[0].detail, "a plan of 1 task was given; it waits for your approval");
}

}  // namespace
}  // namespace zuvo::vantor
