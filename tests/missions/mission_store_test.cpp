#include <gtest/gtest.h>

#include "missions/mission_log.hpp"
#include "missions/mission_store.hpp"
#include "mission_test_support.hpp"

namespace zuvo::missions {
namespace {

using testing::MissionDb;
using testing::sample_mission;

std::vector<std::string> ids_of(const std::vector<Mission>& missions) {
  std::vector<std::string> ids;
  for (const auto& m : missions) ids.push_back(m.id);
  return ids;
}

TEST(MissionStore, AMissionReadsBackAsWritten) {
  MissionDb db;
  Verification final{5, 6, -3, false, false, "boom"};
  Report report{{{"t1", "One", {"a.ts"}, std::nullopt}}, {}, {}, {}, {}, "zuvo/vm1", std::nullopt, "abc", final, false,
                "1 task integrated."};
  struct Case {
    std::optional<AgentMode> mode;
    std::optional<Report> report;
    std::optional<std::string> command;
  };
  const Case cases[] = {{std::nullopt, std::nullopt, std::nullopt},
                        {AgentMode::Manual, report, "make test"},
                        {AgentMode::EditAuto, std::nullopt, "x"},
                        {AgentMode::Plan, std::nullopt, std::nullopt},
                        {AgentMode::Auto, report, std::nullopt}};
  int n = 0;
  for (const auto& c : cases) {
    auto m = sample_mission("vm0000000" + std::to_string(n++), MissionState::Verifying);
    m.mode = c.mode;
    m.report = c.report;
    m.verify_command = c.command;
    m.allow_uncommitted = n % 2 == 0;
    m.worktree_mission = "wm1";
    m.error = "why";
    m.created_ms = 1700000000000ULL + n;
    db.insert(m);
    auto read = mission_get(db.connection, m.id);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, m) << m.id;
  }
  // A missing mode is stored as NULL, not as a text.
  EXPECT_EQ(db.texts("SELECT ifnull(mode, 'NULL') FROM vantor_missions WHERE id = 'vm00000000'"),
            std::vector<std::string>{"NULL"});
}

TEST(MissionStore, ColumnsReadByTheirOwnRules) {
  MissionDb db;
  db.insert(sample_mission("vm1"));
  db.exec("UPDATE vantor_missions SET allow_uncommitted = 2, max_parallel = 4294967299 WHERE id = 'vm1'");
  auto m = mission_get(db.connection, "vm1").value();
  EXPECT_TRUE(m.allow_uncommitted);
  EXPECT_EQ(m.max_parallel, 3u);  // the low 32 bits
}

TEST(MissionStore, UnknownIdsAreNotFound) {
  MissionDb db;
  auto mission = mission_get(db.connection, "vmnone");
  ASSERT_FALSE(mission);
  EXPECT_EQ(mission.error().message(), "not found: there is no VANTOR mission vmnone");
  auto task = task_get(db.connection, "vmnone-t1");
  ASSERT_FALSE(task);
  EXPECT_EQ(task.error().message(), "not found: there is no VANTOR task vmnone-t1");
}

TEST(MissionStore, DamagedRowsFailTheirOwnReadOnly) {
  struct Case {
    const char* damage;
    const char* message;
  };
  const Case cases[] = {
      {"state = 'Running'", "database error: unknown mission state Running"},
      {"mode = 'fast'", "database error: unknown mode fast"},
      {"report = '{\"summary\":\"x\"}'", "database error: the report does not read back: missing field `integrated`"},
      {"report = 'not json'", "database error: the report does not read back: not one valid JSON value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    MissionDb db;
    db.insert(sample_mission("vmold", MissionState::Running, "/w/repo", 1));
    db.insert(sample_mission("vmbad", MissionState::Running, "/w/repo", 2));
    db.insert(sample_mission("vmnew", MissionState::Planning, "/w/repo", 3));
    db.exec(std::string("UPDATE vantor_missions SET ") + c.damage + " WHERE id = 'vmbad'");

    auto bad = mission_get(db.connection, "vmbad");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::Db);
    EXPECT_EQ(bad.error().message(), c.message);

    const MissionState at_work[] = {MissionState::Planning, MissionState::Running};
    for (int pass = 0; pass < 3; ++pass) {
      auto missions = missions_in_states(db.connection, at_work);
      ASSERT_TRUE(missions) << missions.error().message();
      EXPECT_EQ(ids_of(*missions), (std::vector<std::string>{"vmold", "vmnew"}));
      auto in_folder = missions_in_folder(db.connection, "/w/repo");
      ASSERT_TRUE(in_folder) << in_folder.error().message();
      EXPECT_EQ(ids_of(*in_folder), (std::vector<std::string>{"vmnew", "vmold"}));
    }
    // Reported on its own mission, once however often it was read.
    auto notes = db.texts("SELECT mission_id || ': ' || detail FROM vantor_events WHERE kind = 'error'");
    std::string expected = std::string("vmbad: this mission's record cannot be read: ") +
                           (std::string(c.message).substr(std::string("database error: ").size()));
    EXPECT_EQ(notes, std::vector<std::string>{expected});
  }
}

TEST(MissionStore, MissionsInStatesKeepsTheAskedStatesOldestFirst) {
  MissionDb db;
  db.insert(sample_mission("vmb", MissionState::Running, "/a", 5));
  db.insert(sample_mission("vma", MissionState::Running, "/a", 5));  // same millisecond: by id
  db.insert(sample_mission("vmc", MissionState::Planning, "/a", 1));
  db.insert(sample_mission("vmd", MissionState::Done, "/a", 0));
  db.insert(sample_mission("vme", MissionState::Verifying, "/a", 9));
  const MissionState at_work[] = {MissionState::Planning, MissionState::Running};
  EXPECT_EQ(ids_of(missions_in_states(db.connection, at_work).value()), (std::vector<std::string>{"vmc", "vma", "vmb"}));
  const MissionState interrupted[] = {MissionState::Planning, MissionState::Running, MissionState::Integrating,
                                      MissionState::Verifying};
  EXPECT_EQ(ids_of(missions_in_states(db.connection, interrupted).value()),
            (std::vector<std::string>{"vmc", "vma", "vmb", "vme"}));
  EXPECT_TRUE(missions_in_states(db.connection, {}).value().empty());
}

TEST(MissionStore, FoldersCompareByteForByteWithoutTrailingSlash) {
  MissionDb db;
  db.insert(sample_mission("vm1", MissionState::Draft, "/w/Repo", 1));
  db.insert(sample_mission("vm2", MissionState::Draft, "/w/repo", 2));
  db.insert(sample_mission("vm3", MissionState::Draft, "/w/repo/", 3));
  db.insert(sample_mission("vm4", MissionState::Draft, "/w/rÉpo", 4));
  db.insert(sample_mission("vm5", MissionState::Draft, "/", 5));
  struct Case {
    const char* folder;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"/w/repo", {"vm3", "vm2"}}, {"/w/repo/", {"vm3", "vm2"}}, {"/w/Repo", {"vm1"}}, {"/w/REPO", {}},
      {"/w/répo", {}},             {"/w/rÉpo", {"vm4"}},          {"/", {"vm5"}},       {"/w", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids_of(missions_in_folder(db.connection, c.folder).value()), c.ids) << c.folder;
  }
  EXPECT_EQ(folder_key("/w/repo//"), "/w/repo");
  EXPECT_EQ(folder_key("/"), "/");
}

TEST(MissionStore, SettersChangeOneColumnAndUpdatedMs) {
  MissionDb db;
  db.insert(sample_mission("vm1", MissionState::Draft));
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {testing::planned("t1")}, "codex"));
  db.exec("UPDATE vantor_tasks SET updated_ms = 0, summary = 'old', conversation_id = 'c0'");
  db.exec("UPDATE vantor_missions SET updated_ms = 0");
  const std::string before = db.row("vantor_tasks", "vm1-t1");

  ASSERT_TRUE(task_set_rounds(db.connection, "vm1-t1", 3));
  ASSERT_TRUE(task_set_summary(db.connection, "vm1-t1", std::nullopt));
  ASSERT_TRUE(task_set_conversation(db.connection, "vm1-t1", "c9"));
  auto task = task_get(db.connection, "vm1-t1").value();
  EXPECT_EQ(task.rounds, 3u);
  EXPECT_EQ(task.summary, std::nullopt);
  EXPECT_EQ(task.conversation_id, "c9");
  EXPECT_GT(task.updated_ms, 0u);

  Report report{};
  report.summary = "done";
  ASSERT_TRUE(mission_set_report(db.connection, "vm1", report));
  EXPECT_EQ(db.texts("SELECT report FROM vantor_missions"),
            std::vector<std::string>{"{\"integrated\":[],\"notIntegrated\":[],\"failed\":[],\"blocked\":[],\"cancelled\":"
                                     "[],\"reviewBranch\":null,\"reviewPath\":null,\"reviewCommit\":null,"
                                     "\"finalVerification\":null,\"unverified\":false,\"summary\":\"done\"}"});
  ASSERT_TRUE(mission_set_report(db.connection, "vm1", std::nullopt));
  EXPECT_EQ(db.texts("SELECT ifnull(report, 'NULL') FROM vantor_missions"), std::vector<std::string>{"NULL"});

  // Unknown ids change nothing and are no error.
  db.exec("UPDATE vantor_tasks SET updated_ms = 0");
  const std::string task_row = db.row("vantor_tasks", "vm1-t1");
  EXPECT_TRUE(task_set_rounds(db.connection, "vm1-t9", 1));
  EXPECT_TRUE(task_set_summary(db.connection, "vm1-t9", "x"));
  EXPECT_TRUE(mission_set_report(db.connection, "vm9", std::nullopt));
  EXPECT_EQ(db.row("vantor_tasks", "vm1-t1"), task_row);
  EXPECT_NE(before, task_row);
}

TEST(MissionStore, ADamagedTaskFailsItsMissionsTaskList) {
  struct Case {
    const char* damage;
    const char* message;
  };
  const Case cases[] = {
      {"state = 'paused'", "database error: unknown task state paused"},
      {"scope = '[1]'", "database error: the scope is not a list of strings"},
      {"verification = '{\"startedMs\":1}'", "database error: the verification does not read back: missing field `durationMs`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    MissionDb db;
    db.insert(sample_mission("vm1"));
    db.insert(sample_mission("vm2"));
    ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {testing::planned("t1"), testing::planned("t2")}, "codex"));
    ASSERT_TRUE(mission_plan_store(db.connection, "vm2", {testing::planned("t1")}, "codex"));
    db.exec(std::string("UPDATE vantor_tasks SET ") + c.damage + " WHERE id = 'vm1-t2'");
    auto tasks = mission_tasks(db.connection, "vm1");
    ASSERT_FALSE(tasks);
    EXPECT_EQ(tasks.error().message(), c.message);
    EXPECT_TRUE(task_get(db.connection, "vm1-t1"));
    EXPECT_EQ(mission_tasks(db.connection, "vm2").value().size(), 1u);
  }
}

TEST(MissionStore, TaskListsAreInPlanOrder) {
  MissionDb db;
  db.insert(sample_mission("vm1"));
  EXPECT_TRUE(mission_tasks(db.connection, "vm1").value().empty());
  ASSERT_TRUE(mission_plan_store(db.connection, "vm1", {testing::planned("zz"), testing::planned("aa")}, "claude"));
  auto tasks = mission_tasks(db.connection, "vm1").value();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].key, "zz");
  EXPECT_EQ(tasks[1].key, "aa");
  EXPECT_EQ(tasks[1].scope, std::vector<std::string>{"src/aa"});
}

}  // namespace
}  // namespace zuvo::missions
