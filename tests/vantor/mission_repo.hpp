// A real repository (its first commit holds verify.sh), a bare clone as origin, and a migrated
// database, for driving the engine's git steps without the rest of the application.
#pragma once

#include "../git/git_fixture.hpp"
#include "db/database.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_records.hpp"
#include "git/worktree_snapshot.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// Base fixture whose parts depend on declaration order: `repo` and `data` are built from `dir`, so
// `dir` must stay above them. Members are destroyed in reverse, so the fixture lets go of its
// share of the database before the folder.
struct MissionRepoTest : ::testing::Test {
  GitIdentity identity;
  TempFolder dir;
  std::filesystem::path repo = dir / "repo";
  std::filesystem::path data = dir / "data";
  std::shared_ptr<db::Database> database;
  std::mutex worktree_lock;

  void SetUp() override {
    make_repo(repo, false);
    // This verify.sh passes when there is no `expected` file, because the failing `cat` is
    // silenced and the loop has no names. With `expected` holding "a.txt b.txt", a missing b.txt
    // makes `test -f` fail and `set -e` ends the script with an error.
    must(repo, "printf '#!/bin/sh\\nset -e\\nfor f in $(cat expected 2>/dev/null); do test -f \"$f\"; done\\n' > verify.sh"
               " && chmod +x verify.sh && printf 'base\\n' > shared.txt && git add . && git commit -qm first");
    // Cloned after the first commit, so that origin already holds it.
    must(dir.path(), "git clone -q --bare repo origin.git");
    must(repo, "git remote add origin '" + (dir / "origin.git").string() + "'");
    auto connection = db_open(data / "zuvo.db");
    ASSERT_TRUE(connection) << connection.error().error.message();
    database = std::make_shared<db::Database>(std::move(*connection));
  }

  // An agent worktree; a new worktree mission when `mission` is empty.
  git::Worktree worktree(const std::string& owner, const std::string& mission = "",
                         std::optional<std::string> base = std::nullopt) {
    git::WorktreeRequest request{.folder = repo,
                                 .data_dir = data,
                                 .owner = owner,
                                 .mission_id = mission.empty() ? std::nullopt : std::optional(mission),
                                 .objective = std::nullopt,
                                 .base = std::move(base),
                                 .allow_uncommitted = true};
    // A failure is recorded on the test and an empty Worktree returned, so the caller runs on with
    // empty fields.
    auto made = git::create_worktree(*database, request, git::RepoTrust::Trusted);
    EXPECT_TRUE(made) << made.error().message();
    return made ? *made : git::Worktree{};
  }

  // Writes files into the worktree and collects it.
  std::string collected(const git::Worktree& w, std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [name, text] : files) put(std::filesystem::path(w.path) / name, text);
    // The files are only written above, not committed; the commit returned is the one the snapshot
    // reports, or an empty string on failure.
    auto snapshot = git::snapshot_worktree(*database, w.id, git::RepoTrust::Trusted);
    EXPECT_TRUE(snapshot) << snapshot.error().message();
    return snapshot ? snapshot->commit : "";
  }

  git::Worktree row(const std::string& id) {
    auto locked = database->lock();
    auto found = git::worktree_by_id(*locked, id);
    EXPECT_TRUE(found) << found.error().message();
    return found ? *found : git::Worktree{};
  }
};

}  // namespace zuvo::testing
