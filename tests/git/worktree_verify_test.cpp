// Verification in an agent worktree or the review worktree: argument checks in their order, the
// audit row, and a time-out that takes the command's whole tree with it.
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/process_ended.hpp"
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::kind;
using testing::WorktreeTest;

TEST_F(WorktreeTest, VerifyChecksItsArgumentsInOrder) {
  auto w = create("Agent");
  auto verify = [&](const std::string& target, const std::string& id, const std::string& command, int timeout) {
    return g.run("worktree_verify", {{"target", target}, {"id", id}, {"command", command}, {"timeoutSecs", timeout}});
  };
  const std::string id = w["id"];
  const std::string one_line = "invalid input: the verification command must be one line of at most 500 characters";
  EXPECT_EQ(message(verify("worktree", "x", "a\nb", 60)), one_line);
  EXPECT_EQ(message(verify("worktree", id, std::string(501, 'a'), 60)), one_line);
  EXPECT_EQ(message(verify("worktree", id, "  ", 60)), one_line);
  EXPECT_EQ(message(verify("worktree", id, "true", 9)), "invalid input: the timeout must be between 10 s and 1 h");
  EXPECT_EQ(message(verify("worktree", id, "true", 3601)), "invalid input: the timeout must be between 10 s and 1 h");
  EXPECT_EQ(kind(verify("worktree", "a b", "true", 60)), "InvalidInput");
  EXPECT_EQ(message(verify("review", w["missionId"], "true", 60)),
            "nothing has been integrated into the review branch yet");
  EXPECT_EQ(message(verify("review", id, "true", 60)), "not found: mission " + id);
  EXPECT_FALSE(verify("mission", id, "true", 60).ok);
  EXPECT_TRUE(g.audit("worktree.verify").empty());

  auto passed = verify("worktree", id, "  test -f shared.txt && echo here \n", 10);
  ASSERT_TRUE(passed.ok) << passed.value.dump();
  EXPECT_EQ(passed.value["passed"], true);
  EXPECT_EQ(passed.value["output"], "here\n");
  auto failed = verify("worktree", id, "echo broken; exit 1", 3600);
  EXPECT_EQ(failed.value["passed"], false);
  EXPECT_EQ(failed.value["exitCode"], 1);
  auto audit = g.audit("worktree.verify");
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[0]["detail"], "failed");
  EXPECT_EQ(audit[0]["target"], "echo broken; exit 1 in " + w["path"].get<std::string>());
  EXPECT_EQ(audit[1]["detail"], "passed");

  ok("worktree_remove", {{"id", id}, {"force", true}});
  EXPECT_EQ(message(verify("worktree", id, "true", 60)), "worktree " + id + " was removed");
}

TEST_F(WorktreeTest, VerifyTimeOutKillsTheWholeTree) {
  auto w = create("Agent");
  auto pids = g.dir / "pids";
  auto command = "sleep 1000 & echo $! > '" + pids.string() + "'; setsid sleep 1001 & echo $! >> '" + pids.string() +
                 "'; sleep 1002";
  auto start = std::chrono::steady_clock::now();
  auto answer = g.run("worktree_verify", {{"target", "worktree"}, {"id", w["id"]}, {"command", command}, {"timeoutSecs", 10}});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value["timedOut"], true);
  EXPECT_EQ(answer.value["passed"], false);
  EXPECT_LT(took, std::chrono::seconds(25));
  std::istringstream in(slurp(pids));
  int count = 0;
  for (pid_t pid; in >> pid; ++count) {
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
      gone = testing::process_ended(pid);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << "pid " << pid << " still runs";
    if (!gone) ::kill(pid, SIGKILL);
  }
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace zuvo::git
