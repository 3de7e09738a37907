// The mission's checks: where they run, what a task check collects, and the table of running
// commands that a cancel stops through.
#include <thread>

#include "mission_repo.hpp"
#include "vantor/verify_runs.hpp"

namespace zuvo::vantor {
namespace {

namespace fs = std::filesystem;
using testing::must;
using testing::put;

// A killed process can stay in the process table as a zombie until its parent reaps it. State Z
// therefore counts as not running, just like a pid with no record at all.
bool running(pid_t pid) {
  auto info = platform::read_process(pid);
  return info && info->state != 'Z';
}

TEST(VantorVerifyFolder, SubfolderOfTheRepositoryWhenTheWorktreeHasIt) {
  testing::TempFolder worktree;
  fs::create_directories(worktree / "app" / "web");
  struct Case {
    std::string root, folder;
    fs::path expected;
  };
  // With root /r and folder /r/app/web the remainder app/web exists in the worktree, so that
  // subfolder is used. /r/missing has no counterpart there and falls back to the worktree itself.
  // For root /r/ap the folder /r/app shares the leading bytes, but the next byte is p and not a
  // slash, so it is not inside.
  const Case cases[] = {
      {"/r", "/r", worktree.path()},
      {"/r/", "/r/app/", worktree / "app"},
      {"/r", "/r/app/web", worktree / "app" / "web"},
      {"/r", "/r/missing", worktree.path()},
      {"/r", "/R/app", worktree.path()},          // byte-exact: no case folding
      {"/r/ap", "/r/app", worktree.path()},       // only at a path boundary
      {"/other", "/r/app", worktree.path()},
      {"/r", "/r//app", worktree.path()},         // no slash rewriting
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verify_folder(worktree.path(), {c.root, c.folder, std::nullopt, 10}), c.expected)
        << c.root << " " << c.folder;
  }
}

TEST(VantorRunningChecks, EntryLivesWhileTheCommandRunsAndStopKillsItsTree) {
  testing::TempFolder folder;
  RunningChecks checks;
  auto pids = folder / "pids";
  std::optional<verifier::Verification> outcome;
  // The run blocks its caller until the command ends, so it gets its own thread while this one
  // stops it. The outcome is read only after the join, which is why it needs no lock.
  std::thread run([&] {
    outcome = verify_command_run(folder.path(), "sleep 30 & echo $! > " + pids.string() + "; sleep 30", 60, "task-1",
                                 checks, [] { return true; });
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both conditions matter: the entry is what stop looks up, and the pid file names the background
  // sleep that has to be gone at the end.
  while ((checks.keys().empty() || !fs::exists(pids)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(checks.keys(), std::vector<std::string>{"task-1"});
  EXPECT_FALSE(checks.stop("task-2"));
  EXPECT_TRUE(checks.stop("task-1"));
  run.join();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->passed);
  // The limit was 60 seconds, so an early stop has to show as a failure without being taken for a
  // time-out.
  EXPECT_FALSE(outcome->timed_out);
  EXPECT_TRUE(checks.keys().empty());
  auto grandchild = static_cast<pid_t>(std::stol(testing::slurp(pids)));
  // The join covers the shell, not its background child, whose end may be seen slightly later.
  // Hence the polling for up to three seconds.
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (running(grandchild) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(running(grandchild));
}

TEST(VantorRunningChecks, ALaterRunUnderTheKeyKeepsItsEntry) {
  RunningChecks checks;
  // Both records have pid 100 and differ only in the second field, so comparing pids alone could
  // not tell the runs apart.
  platform::ProcessRecord old_run{100, 7, true}, new_run{100, 9, true};
  checks.enter("t", old_run);
  checks.enter("t", new_run);
  // The earlier run's removal comes after the later run has taken over the key. Dropping the entry
  // here would leave the later run with nothing for a stop to find.
  checks.remove("t", old_run);
  EXPECT_EQ(checks.keys(), std::vector<std::string>{"t"});
  checks.remove("t", new_run);
  EXPECT_TRUE(checks.keys().empty());
}

struct TaskCheckTest : testing::MissionRepoTest {
  RunningChecks checks;

  TaskChecked check(const std::string& worktree_id, std::optional<std::string> command, std::string folder = "") {
    // An empty folder means the mission sits on the repository root. The 4 is the run number,
    // expected back unchanged in the result.
    TaskCheck c{"task-1", worktree_id, 4, {repo.string(), folder.empty() ? repo.string() : folder, std::move(command), 30}};
    return task_verify_run(*database, worktree_lock, checks, c);
  }
  std::optional<std::string> snapshot_of(const std::string& id) { return row(id).snapshot_commit; }
};

TEST_F(TaskCheckTest, WhatEachCheckCollects) {
  auto w = worktree("A");
  std::string id = w.id;
  fs::path path(w.path);
  // An uncommitted file gives the passing check something to collect.
  put(path / "new.txt", "n\n");

  auto failed = check(id, "echo broken; exit 2");
  ASSERT_TRUE(failed.verification);
  EXPECT_EQ(failed.verification->exit_code, 2);
  EXPECT_EQ(failed.verification->output, "broken\n");
  EXPECT_TRUE(std::holds_alternative<NotAttempted>(failed.collection));
  EXPECT_FALSE(snapshot_of(id));
  EXPECT_EQ(failed.run, 4u);

  auto passed = check(id, "test -f new.txt");
  ASSERT_TRUE(passed.verification);
  EXPECT_TRUE(passed.verification->passed);
  EXPECT_TRUE(std::holds_alternative<Collected>(passed.collection));
  auto snapshot = snapshot_of(id);
  ASSERT_TRUE(snapshot);
  // Read through the main repository, which shares its object store with the worktree, so this
  // proves the file's content is in the commit.
  EXPECT_EQ(must(repo, "git show " + *snapshot + ":new.txt"), "n\n");

  // A second change makes the next snapshot differ from the first. With no command there is no
  // verification, yet collecting still goes ahead.
  put(path / "more.txt", "m\n");
  auto nothing_to_run = check(id, std::nullopt);
  EXPECT_FALSE(nothing_to_run.verification);
  EXPECT_TRUE(std::holds_alternative<Collected>(nothing_to_run.collection));
  EXPECT_NE(snapshot_of(id), snapshot);
  EXPECT_TRUE(checks.keys().empty());
}

TEST_F(TaskCheckTest, UnknownWorktreeFailsWithoutRunningOrCollecting) {
  // With a command, the lookup error is reported as the output of a failed verification. Without
  // one, the same message comes back as the collection's error.
  auto missing = check("abcd1234", "touch ran");
  ASSERT_TRUE(missing.verification);
  EXPECT_FALSE(missing.verification->passed);
  EXPECT_FALSE(missing.verification->exit_code);
  EXPECT_EQ(missing.verification->output, "not found: worktree abcd1234 is not one ZUVOFORGE created");
  EXPECT_TRUE(std::holds_alternative<NotAttempted>(missing.collection));

  auto without_command = check("abcd1234", std::nullopt);
  EXPECT_FALSE(without_command.verification);
  ASSERT_TRUE(std::holds_alternative<CommandError>(without_command.collection));
  EXPECT_EQ(std::get<CommandError>(without_command.collection).message(),
            "not found: worktree abcd1234 is not one ZUVOFORGE created");
}

TEST_F(TaskCheckTest, MissionOnASubfolderChecksThatFolderOfTheWorktree) {
  // The folder is committed before the worktree is created, so the worktree has its own app.
  // Otherwise the check would fall back to the worktree root.
  must(repo, "mkdir app && echo x > app/f && git add app && git commit -qm app");
  auto w = worktree("A");
  auto inside = check(w.id, "pwd", (repo / "app").string());
  ASSERT_TRUE(inside.verification);
  EXPECT_EQ(inside.verification->output, (fs::path(w.path) / "app").string() + "\n");
}

}  // namespace
}  // namespace zuvo::vantor
