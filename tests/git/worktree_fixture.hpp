// A workspace on a real repository with a bare remote, a private TMPDIR (so leftover temporary
// index files can be counted) and helpers that drive the worktree commands as the bridge would.
#pragma once

#include <optional>
#include <set>

#include "git_app.hpp"

namespace zuvo::testing {

struct WorktreeTest : GitAppTest {
  std::filesystem::path remote = g.dir / "remote.git";
  std::filesystem::path tmp = g.dir / "tmp";
  std::optional<ScopedEnvVar> tmpdir;

  void SetUp() override {
    make_repo(repo);
    must(repo, "printf 'x\\ny\\nz\\n' > shared.txt && git add shared.txt && git commit -qm shared");
    must(g.dir.path(), "git init -q --bare remote.git");
    must(repo, "git remote add origin '" + remote.string() + "' && git push -q origin main");
    std::filesystem::create_directories(tmp);
    tmpdir.emplace("TMPDIR", tmp.c_str());
    g.open({repo});
  }

  std::string data() const { return g.app.state->data_dir.string(); }

  nlohmann::json create(const std::string& owner, const nlohmann::json& mission = nullptr, bool allow = false) {
    auto answer = g.run("worktree_create",
                        {{"missionId", mission}, {"owner", owner}, {"objective", nullptr}, {"allowUncommitted", allow}});
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return answer.value;
  }

  nlohmann::json ok(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = g.run(name, std::move(args));
    EXPECT_TRUE(answer.ok) << name << ": " << answer.value.dump();
    return answer.value;
  }

  nlohmann::json collect(const nlohmann::json& worktree) { return ok("worktree_collect", {{"id", worktree["id"]}}); }

  // Files named "zuvo-index-*" left in the private TMPDIR.
  int leftover_indexes() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      count += entry.path().filename().string().starts_with("zuvo-index-");
    }
    return count;
  }

  std::set<std::string> branches() {
    auto out = must(repo, "git for-each-ref --format='%(refname:short)' refs/heads");
    std::set<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) names.insert(line);
    return names;
  }
};

inline std::string kind(const commands::Reply& reply) { return reply.value.value("kind", ""); }

}  // namespace zuvo::testing

namespace zuvo::git {
using testing::slurp;
}  // namespace zuvo::git
