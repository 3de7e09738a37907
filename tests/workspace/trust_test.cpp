#include "workspace/trust.hpp"

#include <gtest/gtest.h>

#include "workspace/workspace_fixture.hpp"

namespace zuvo::workspace {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

void decide(db::Connection& connection, const std::string& path, bool trusted) {
  auto insert = connection.prepare("INSERT OR REPLACE INTO workspace_trust (path, trusted, updated_ms) VALUES (?1, ?2, 1)");
  ASSERT_TRUE(insert);
  ASSERT_TRUE(insert->bind(1, path).bind(2, trusted ? 1 : 0).run());
}

TEST(FolderTrust, NearestDecisionDecides) {
  testing::WorkspaceApp fixture;
  auto db = fixture.state->db->lock();
  decide(*db, "/work", true);
  decide(*db, "/work/a", false);
  decide(*db, "/work/a/b/c", true);
  decide(*db, "/Case/App", true);
  decide(*db, "/t", true);

  struct Case {
    std::string folder;
    WorkspaceTrust expected;
  };
  const Case cases[] = {
      {"/work", WorkspaceTrust::Trusted},
      {"/work/other/deep", WorkspaceTrust::Trusted},
      {"/work/a", WorkspaceTrust::Restricted},
      // A restriction covers what lies below it, though a folder further up is trusted.
      {"/work/a/b", WorkspaceTrust::Restricted},
      {"/work/a/b/c", WorkspaceTrust::Trusted},
      {"/work/a/b/c/d", WorkspaceTrust::Trusted},
      {"/elsewhere", WorkspaceTrust::Undecided},
      {"/", WorkspaceTrust::Undecided},
      // Keys are byte-exact: another case is another folder.
      {"/Case/App", WorkspaceTrust::Trusted},
      {"/case/app", WorkspaceTrust::Undecided},
      {"/CASE/APP/src", WorkspaceTrust::Undecided},
      // A name that merely begins like a trusted one is not below it.
      {"/tt", WorkspaceTrust::Undecided},
  };
  for (const auto& c : cases) {
    auto trust = workspace_trust_resolve(*db, c.folder);
    ASSERT_TRUE(trust) << c.folder;
    EXPECT_EQ(trust_name(*trust), trust_name(c.expected)) << c.folder;
  }
  decide(*db, "/", true);
  EXPECT_EQ(workspace_trust_resolve(*db, "/elsewhere/x").value(), WorkspaceTrust::Trusted);
}

TEST(FolderTrust, CombinesRootsAndCommands) {
  testing::TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "b/inner");
  testing::WorkspaceApp fixture;
  auto& state = *fixture.state;

  EXPECT_EQ(workspace_trust(state.workspace, *state.db), WorkspaceTrust::Undecided);
  EXPECT_EQ(outcome(fixture.run("workspace_trust_get")), "NoWorkspace");
  EXPECT_EQ(outcome(fixture.run("workspace_trust_set", {{"trusted", true}})), "NoWorkspace");
  {
    auto db = state.db->lock();
    auto rows = db->prepare("SELECT count(*) FROM workspace_trust");
    ASSERT_TRUE(rows && rows->step().value());
    EXPECT_EQ(rows->column_int(0), 0);
  }
  EXPECT_TRUE(outcome(fixture.run("workspace_trust_set", {})).starts_with("invalid args `trusted`"));

  fixture.open({dir / "a", dir / "b"});
  auto answer = fixture.run("workspace_trust_get");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value.dump(), nlohmann::ordered_json({{"roots", {(dir / "a").string(), (dir / "b").string()}},
                                                         {"state", "undecided"}})
                                     .dump());

  struct Step {
    std::optional<bool> a, b;
    WorkspaceTrust expected;
  };
  const Step steps[] = {
      {true, std::nullopt, WorkspaceTrust::Undecided},
      {true, false, WorkspaceTrust::Restricted},
      {false, std::nullopt, WorkspaceTrust::Undecided},
      {false, false, WorkspaceTrust::Restricted},
      {true, true, WorkspaceTrust::Trusted},
  };
  for (const auto& step : steps) {
    {
      auto db = state.db->lock();
      ASSERT_TRUE(db->exec("DELETE FROM workspace_trust"));
      if (step.a) decide(*db, (dir / "a").string(), *step.a);
      if (step.b) decide(*db, (dir / "b").string(), *step.b);
    }
    EXPECT_EQ(workspace_trust(state.workspace, *state.db), step.expected);
    EXPECT_EQ(fixture.run("workspace_trust_get").value["state"], trust_name(step.expected));
  }

  auto restricted = fixture.run("workspace_trust_set", {{"trusted", false}});
  ASSERT_TRUE(restricted.ok);
  EXPECT_EQ(restricted.value["state"], "restricted");
  auto trusted = fixture.run("workspace_trust_set", {{"trusted", true}});
  EXPECT_EQ(trusted.value["state"], "trusted");
  {
    auto db = state.db->lock();
    const std::string target = (dir / "a").string() + ";" + (dir / "b").string();
    EXPECT_EQ(testing::query_text(*db, "SELECT group_concat(action || ' ' || target, '|') FROM audit_log"),
              "workspace.restrict " + target + "|workspace.trust " + target);
  }

  // A trusted workspace's restricted subfolder opened on its own stays restricted.
  {
    auto db = state.db->lock();
    decide(*db, (dir / "b/inner").string(), false);
  }
  fixture.open({dir / "b/inner"});
  EXPECT_EQ(workspace_trust(state.workspace, *state.db), WorkspaceTrust::Restricted);
}

}  // namespace
}  // namespace zuvo::workspace
