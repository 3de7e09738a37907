#include "platform/proc.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/shell_child.hpp"

namespace zuvo::platform {
namespace {

using testing::ShellChild;

template <typename Pred>
bool wait_until(Pred pred, int timeout_ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

bool still_runs(const ProcessRecord& record) {
  auto now = read_process(record.pid);
  return now && now->start_ticks == record.start_ticks;
}

TEST(ProcessTable, ReadsThisProcessAndOddNames) {
  // A command name with spaces and parentheses must not shift the fields that follow it.
  char old_name[16] = {};
  ::prctl(PR_GET_NAME, old_name);
  ::prctl(PR_SET_NAME, "a) b (c");
  auto table = read_process_table();
  ::prctl(PR_SET_NAME, old_name);

  auto self = table.find(::getpid());
  ASSERT_NE(self, table.end());
  EXPECT_EQ(self->second.name, "a) b (c");
  EXPECT_EQ(self->second.parent, ::getppid());
  EXPECT_EQ(self->second.session, ::getsid(0));
  EXPECT_EQ(self->second.group, ::getpgrp());
  EXPECT_GT(self->second.resident_bytes, 0u);
  EXPECT_GT(self->second.start_ticks, 0u);
  EXPECT_EQ(read_process(::getpid())->start_ticks, self->second.start_ticks);
  EXPECT_FALSE(read_process(0));
  EXPECT_FALSE(read_process(-5));

  auto memory = read_memory_info();
  ASSERT_TRUE(memory);
  EXPECT_GT(memory->total_bytes, 0u);
  EXPECT_LE(memory->available_bytes, memory->total_bytes);
  auto cpu = read_cpu_times();
  ASSERT_TRUE(cpu);
  EXPECT_LE(cpu->busy, cpu->total);
  EXPECT_GE(online_processors(), 1u);
  EXPECT_GT(clock_ticks_per_second(), 0ul);
}

TEST(ProcessTable, TreeWalkCoversLoopsAndAbsentRoots) {
  ProcessTable table;
  auto add = [&](pid_t pid, pid_t parent) { table[pid] = ProcessInfo{.pid = pid, .parent = parent}; };
  add(10, 1);
  add(11, 10);
  add(12, 11);
  add(13, 1);
  add(20, 21);  // a parent loop must not make the walk endless
  add(21, 20);
  struct Case {
    std::vector<pid_t> roots;
    std::vector<pid_t> tree;
  } cases[] = {
      {{10}, {10, 11, 12}},
      {{12}, {12}},
      {{99}, {99}},  // a root that is gone still belongs to its tree
      {{20}, {20, 21}},
      {{10, 11}, {10, 11, 12}},
  };
  for (const auto& c : cases) {
    auto tree = process_tree_pids(table, c.roots);
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, c.tree) << "root " << c.roots.front();
  }
}

TEST(ProcessKill, KillsTreeWithDoubleForkedAndSetsidDescendants) {
  // As the program does: orphans re-parent to us, not to init.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  // "(sleep &)" leaves an orphan behind (double fork); "setsid sleep" leaves the session.
  ShellChild shell("(exec sleep 300 &); setsid sleep 300 & sleep 300 & wait");
  std::vector<ProcessRecord> records;
  // Settled once every child has become "sleep": before its exec, "setsid" may not have left the
  // session yet and the subshell may not have ended.
  ASSERT_TRUE(wait_until([&] {
    pid_t roots[] = {shell.pid()};
    auto now = read_process_table();
    records = descendants_of(now, roots);
    return records.size() == 4 && std::ranges::all_of(records, [&](const ProcessRecord& r) {
             auto it = now.find(r.pid);
             return r.root || (it != now.end() && it->second.name == "sleep");
           });
  })) << "saw " << records.size() << " processes";

  auto table = read_process_table();
  int orphans = 0, other_sessions = 0;
  for (const auto& record : records) {
    const auto& info = table.at(record.pid);
    EXPECT_EQ(record.root, record.pid == shell.pid());
    if (!record.root && info.parent == ::getpid()) ++orphans;
    if (info.session != shell.pid()) ++other_sessions;
  }
  EXPECT_EQ(orphans, 1);
  EXPECT_EQ(other_sessions, 1);

  EXPECT_EQ(kill_recorded(records), 4u);
  int status = shell.reap();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Nothing of the tree is left in /proc, not even as a zombie.
  for (const auto& record : records) EXPECT_FALSE(read_process(record.pid)) << "pid " << record.pid;
  // Killing the same records again finds nothing to kill.
  EXPECT_EQ(kill_recorded(records, 0), 0u);
}

TEST(ProcessKill, AdoptedOrphansThatEndAreReapedAndNothingElse) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  // An orphan of a terminal's session that ends on its own while the shell lives on.
  ShellChild shell("(exec sleep 0.3 &); exec sleep 300");
  // A child of ours in our own session, and a child leading its own session: both ended, both
  // waited for by whoever started them, so the sweep must leave them.
  pid_t own_session_child = ::fork();
  if (own_session_child == 0) ::_exit(3);
  ShellChild ended_leader("exit 4");

  auto is_zombie = [](pid_t pid) {
    auto info = read_process(pid);
    return info && info->state == 'Z';
  };
  pid_t orphan = 0;
  ASSERT_TRUE(wait_until([&] {
    for (const auto& [pid, info] : read_process_table()) {
      if (info.parent == ::getpid() && info.session == shell.pid() && pid != shell.pid()) orphan = pid;
    }
    return orphan != 0 && is_zombie(orphan) && is_zombie(own_session_child) && is_zombie(ended_leader.pid());
  })) << "orphan " << orphan;

  EXPECT_EQ(reap_adopted_orphans(read_process_table()), 1u);
  EXPECT_FALSE(read_process(orphan));
  EXPECT_EQ(reap_adopted_orphans(read_process_table()), 0u);

  int status = 0;
  ASSERT_EQ(::waitpid(own_session_child, &status, 0), own_session_child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  status = ended_leader.reap();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
  EXPECT_TRUE(still_runs({shell.pid(), read_process(shell.pid())->start_ticks, true}));
}

TEST(ProcessKill, ReusedPidWithAnotherStartTimeIsSpared) {
  ShellChild shell("exec sleep 300");
  auto info = read_process(shell.pid());
  ASSERT_TRUE(info);
  // A record of an earlier process that had the same pid: it started at another time.
  ProcessRecord earlier{shell.pid(), info->start_ticks - 1, false};
  EXPECT_FALSE(kill_if_same(earlier));
  EXPECT_EQ(kill_recorded(std::span(&earlier, 1), 0), 0u);
  EXPECT_TRUE(still_runs({shell.pid(), info->start_ticks, true}));

  ProcessRecord same{shell.pid(), info->start_ticks, true};
  EXPECT_TRUE(kill_if_same(same));
  // Ended but not reaped yet: a zombie is no survivor to kill or to count.
  ASSERT_TRUE(wait_until([&] {
    auto now = read_process(shell.pid());
    return now && now->state == 'Z';
  }));
  EXPECT_FALSE(kill_if_same(same));
  EXPECT_EQ(kill_recorded(std::span(&same, 1), 0), 0u);
  int status = shell.reap();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(kill_if_same(same));
}

}  // namespace
}  // namespace zuvo::platform
