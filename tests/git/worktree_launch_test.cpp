// The working folder of an agent started in a worktree: every way the worktree can have changed
// behind the program's back is refused before anything runs there.
#include "agents/launch_worktree.hpp"
#include "worktree_fixture.hpp"

namespace zuvo::git {
namespace {

using testing::WorktreeTest;

TEST_F(WorktreeTest, LaunchChainRefusesWorktreesThatChanged) {
  // Made once and used again after the later g.open calls, so the workspace must be looked up at
  // each launch and not remembered from here.
  auto launch = launch_context(*g.app.state);
  auto folder = [&](const nlohmann::json& w) { return agents::launch_worktree_folder(launch, w["id"].get<std::string>(), std::nullopt); };

  auto good = create("Good");
  auto started = folder(good);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(started->string(), good["path"]);

  auto removed = create("Removed", good["missionId"]);
  // The row outlives the removal, which is why the launch can say "was removed" instead of "not
  // found".
  ok("worktree_remove", {{"id", removed["id"]}, {"force", true}});
  EXPECT_EQ(folder(removed).error().message(), "worktree " + removed["id"].get<std::string>() + " was removed");

  auto switched = create("Switched", good["missionId"]);
  // Folder and id still match; only the branch differs from the recorded one, and that is enough
  // to refuse.
  must(switched["path"].get<std::string>(), "git checkout -q -b other");
  EXPECT_EQ(folder(switched).error().message(), switched["path"].get<std::string>() +
                                                    " is no longer the worktree ZUVOFORGE created on " +
                                                    switched["branch"].get<std::string>());

  auto gone = create("Gone", good["missionId"]);
  // Deleted without telling git or the program, so both still list the worktree and only a look at
  // the disk shows it is gone.
  fs::remove_all(gone["path"].get<std::string>());
  EXPECT_EQ(folder(gone).error().message(), "not found: the worktree folder " + gone["path"].get<std::string>() + " is gone");

  // An underscore is not allowed in an id, so the answer is InvalidInput and not NotFound.
  EXPECT_EQ(agents::launch_worktree_folder(launch, "ab_cd", std::nullopt).error().kind(), ErrorKind::InvalidInput);

  // Another repository, and one whose path differs only in case: both are other repositories.
  for (std::string name : {"other", "Repo"}) {
    auto other = g.dir / name;
    testing::make_repo(other);
    // The worktree itself is unchanged since its successful launch above; moving the workspace is
    // the sole cause of the refusal.
    g.open({other});
    auto refused = folder(good);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::OutsideWorkspace) << name;
  }
}

TEST_F(WorktreeTest, LaunchChainKeepsTheSubFolderOfTheWorkspace) {
  fs::create_directories(repo / "pkg");
  put(repo / "pkg" / "f.txt", "f\n");
  // Committed before the worktree is created, since its checkout holds only what is committed.
  must(repo, "git add pkg && git commit -qm pkg");
  auto w = create("Agent");
  // The workspace narrows to a sub folder after the worktree was made from the repository root,
  // and the launch must land in the same sub folder of the worktree.
  g.open({repo / "pkg"});
  auto started = agents::launch_worktree_folder(launch_context(*g.app.state), w["id"].get<std::string>(), std::nullopt);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(*started, fs::path(w["path"].get<std::string>()) / "pkg");
}

}  // namespace
}  // namespace zuvo::git
