// The writes a user would not accept losing to a power cut sync the write-ahead log at their
// commit; a setting-like write beside them does not.
#include <gtest/gtest.h>

#include <functional>

#include "composer/queue_store.hpp"
#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_test_support.hpp"
#include "support/sync_counting_vfs.hpp"
#include "support/temp_folder.hpp"
#include "tools/tool_rules.hpp"
#include "workspace/trust.hpp"

namespace zuvo {
namespace {

namespace fs = std::filesystem;

TEST(DurableCallSites, EachSyncsTheLogAtItsCommit) {
  testing::SyncCountingVfs vfs;
  testing::TempFolder folder;
  db::Database database(db_open(folder / "zuvo.db").value());
  {
    auto connection = database.lock();
    ASSERT_TRUE(missions::mission_insert(*connection, missions::testing::sample_mission("vm1")));
    ASSERT_TRUE(missions::mission_plan_store(*connection, "vm1", {missions::testing::planned("t1")}, "codex"));
  }
  std::int64_t message = 0;
  const fs::path roots[] = {folder / "project"};
  using Connection = db::Connection;
  struct Case {
    const char* what;
    std::function<bool(Connection&)> write;  // true when it succeeded
    bool durable;
  };
  const Case cases[] = {
      {"queueing a message",
       [&](Connection& c) {
         auto queued = composer::queue_message(c, "pane", "first", false);
         if (queued) message = queued->id;
         return queued.has_value();
       },
       true},
      {"editing it", [&](Connection& c) { return composer::edit_message(c, message, "second").has_value(); }, true},
      {"cancelling it", [&](Connection& c) { return composer::cancel_message(c, message).has_value(); }, true},
      {"pausing a queue", [](Connection& c) { return composer::set_target_paused(c, "pane", true).has_value(); },
       false},
      {"a mission's state",
       [](Connection& c) { return missions::mission_set_state(c, "vm1", missions::MissionState::Ready).has_value(); },
       true},
      {"a task's state",
       [](Connection& c) { return missions::task_set_state(c, "vm1-t1", missions::TaskState::Ready).has_value(); },
       true},
      {"a tool rule",
       [](Connection& c) { return tools::rule_write(c, "mcp__srv__*", tools::ToolDecision::Deny).has_value(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = vfs.wal_syncs();
    ASSERT_TRUE(c.write(*database.lock()));
    EXPECT_EQ(vfs.wal_syncs() > before, c.durable);
  }

  // The two that take the lock themselves.
  const std::pair<const char*, std::function<void()>> locking[] = {
      {"a trust decision", [&] { ASSERT_TRUE(workspace::workspace_trust_record(database, roots, false)); }},
      {"an audit row", [&] { audit_log_write(database, "git.init"); }},
  };
  for (const auto& [what, write] : locking) {
    SCOPED_TRACE(what);
    auto before = vfs.wal_syncs();
    write();
    EXPECT_GT(vfs.wal_syncs(), before);
  }
}

}  // namespace
}  // namespace zuvo
