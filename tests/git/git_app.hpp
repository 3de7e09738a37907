// A workspace application over real repositories, for driving the git commands as the bridge would.
#pragma once

#include "git_fixture.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::testing {

struct GitApp {
  GitIdentity identity;
  TempDir dir;
  WorkspaceApp app{dir / "data"};

  // Opens the roots and records the user's trust decision for them.
  void open(std::initializer_list<std::filesystem::path> roots, bool trusted = true) {
    app.open(roots);
    auto answer = app.run("workspace_trust_set", {{"trusted", trusted}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
  }

  commands::Reply run(std::string name, nlohmann::json args = nlohmann::json::object()) {
    return app.run(std::move(name), std::move(args));
  }

  // The audit rows with this action, newest first.
  std::vector<nlohmann::json> audit(const std::string& action) {
    auto rows = app.run("audit_list", {{"limit", 100}});
    std::vector<nlohmann::json> out;
    for (const auto& row : rows.value) {
      if (row["action"] == action) out.push_back(row);
    }
    return out;
  }
};

// A test with its application and the folder of its main repository (made by the test).
struct GitAppTest : ::testing::Test {
  GitApp g;
  std::filesystem::path repo = g.dir / "repo";
  std::string r = repo.string();
};

}  // namespace zuvo::testing

// The helpers every git test uses, by their short names.
namespace zuvo::git {
namespace fs = std::filesystem;
using testing::message;
using testing::must;
using testing::put;
}  // namespace zuvo::git
