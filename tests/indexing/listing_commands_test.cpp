// fs_list_files and fs_list_folders through the dispatcher: arguments, limits, truncation across
// roots, and the folder listing's depth and pruning.
#include <gtest/gtest.h>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "indexing/temp_tree.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {
namespace {

using testing::TempTree;

// Calls the listing handlers through the dispatcher on temporary trees and checks their JSON
// replies. A test builds its trees, passes their roots to open and then calls run; without open
// the handlers answer NoWorkspace. The harness and the app share one AppState, so a change of
// roots is seen by the next run, and the disk is read anew each time.
struct Harness {
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  // The handlers get the app, not the harness, so the state has to be registered there for them to
  // see the roots that open sets.
  Harness() { app->manage(state); }

  void open(std::vector<std::filesystem::path> roots) { state->workspace.set_roots(std::move(roots)); }

  // An unknown name marks the test as failed and still returns a failed reply, so the caller's own
  // checks can run on instead of crashing.
  Reply run(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    for (const auto& binding : listing_commands()) {
      if (binding.name == name) return Dispatcher::run_handler(app, binding.handler, {std::string(name), args, {}, {}});
    }
    ADD_FAILURE() << "no command " << name;
    return Reply::plain_failure("missing");
  }
};

std::vector<std::string> strings(const nlohmann::ordered_json& list) { return list.get<std::vector<std::string>>(); }

TEST(ListingCommands, ArgumentsAndNoWorkspace) {
  Harness harness;
  // Replies are parsed back into plain json before the comparison, which makes the order of the
  // keys irrelevant.
  nlohmann::json no_workspace = {{"kind", "NoWorkspace"}, {"message", "no workspace is open"}};
  for (const char* name : {"fs_list_files", "fs_list_folders"}) {
    auto reply = harness.run(name);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(nlohmann::json::parse(reply.value.dump()), no_workspace) << name;
  }
  TempTree tree;
  harness.open({tree.root()});
  const std::pair<nlohmann::json, std::string> bad[] = {
      {-1, "invalid value: integer `-1`, expected u64"},
      {1.5, "invalid type: floating point `1.5`, expected u64"},
      {"10", "invalid type: string \"10\", expected u64"},
      {true, "invalid type: boolean `true`, expected u64"},
  };
  for (const auto& [limit, reason] : bad) {
    auto reply = harness.run("fs_list_files", {{"limit", limit}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "invalid args `limit` for command `fs_list_files`: " + reason);
  }
  // A null limit is accepted, unlike the values above, and an empty root gives an empty list
  // rather than an error.
  auto empty = harness.run("fs_list_files", {{"limit", nullptr}});
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.value.dump(), R"({"files":[],"truncated":false})");
}

TEST(ListingCommands, FileLimitsAndRootOrder) {
  TempTree first, second;
  // Eleven files spread over d0, d1 and d2, for example d1/f4; with other.txt in the second root
  // that makes twelve.
  for (int i = 0; i < 11; ++i) first.write("d" + std::to_string(i % 3) + "/f" + std::to_string(i));
  second.write("other.txt");
  Harness harness;
  harness.open({first.root(), second.root()});

  struct Case {
    nlohmann::json limit;
    std::size_t count;
    bool truncated;
  };
  // Truncated means that something was left out: 11 is truncated because the second root still has
  // a file, while 12 fits exactly. A limit of 0 is raised to 1, and a huge one is accepted.
  const Case cases[] = {{10, 10, true}, {11, 11, true}, {12, 12, false}, {0, 1, true}, {nullptr, 12, false},
                        {600000, 12, false}};
  for (const auto& c : cases) {
    auto reply = harness.run("fs_list_files", {{"limit", c.limit}});
    ASSERT_TRUE(reply.ok) << reply.value;
    auto files = strings(reply.value["files"]);
    EXPECT_EQ(files.size(), c.count) << c.limit;
    EXPECT_EQ(reply.value["truncated"], c.truncated) << c.limit;
    // Every file of the first root comes before any of the second, which the cap cuts off first.
    for (std::size_t i = 0; i < files.size(); ++i) {
      bool in_first = files[i].starts_with(first.root().string() + "/");
      EXPECT_EQ(in_first, i < 11) << files[i];
    }
  }
}

TEST(ListingCommands, FolderDepthPruningAndCap) {
  TempTree tree;
  // Pruning goes by the exact name, so Node_Modules, Target and target2 stay while node_modules
  // and x/target go, the latter without its parent x. Folders starting with a dot go too, and
  // a/b/c/d is one level deeper than the three that are listed.
  for (const char* folder : {"a/b/c/d", ".vscode/x", ".github/y", "node_modules/p", "x/target", "venv", "__pycache__",
                             "bower_components", "Node_Modules", "Target", "target2", "ignored/inner", "kept"}) {
    tree.mkdir(folder);
  }
  tree.write(".gitignore", "ignored/\n");
  tree.write("a/file.txt");
  // Its target "kept" is listed, but the link itself must not be.
  std::filesystem::create_directory_symlink(tree / "kept", tree / "link");
  TempTree named_target;  // a root named like a pruned folder is still walked
  auto target_root = named_target.mkdir("target");
  named_target.mkdir("target/inside");

  Harness harness;
  // The last root does not exist; it adds nothing and neither fails the call nor marks it as
  // truncated.
  harness.open({tree.root(), target_root, tree / "deleted-root"});
  auto reply = harness.run("fs_list_folders");
  ASSERT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(reply.value["truncated"], false);
  auto folders = strings(reply.value["folders"]);
  // Compared as a set because the order of siblings is left open. What is fixed is that a parent
  // precedes its children, checked through the positions below.
  std::set<std::string> got(folders.begin(), folders.end());
  auto under = [&](const char* relative) { return (tree / relative).string(); };
  std::set<std::string> expected = {under("a"),        under("a/b"),     under("a/b/c"),  under("x"),
                                    under("Node_Modules"), under("Target"), under("target2"), under("kept"),
                                    (target_root / "inside").string()};
  EXPECT_EQ(got, expected);
  // A path that is not found gets the length of the list as its position.
  auto position = [&](const std::string& path) { return std::find(folders.begin(), folders.end(), path) - folders.begin(); };
  EXPECT_LT(position(under("a")), position(under("a/b")));
  EXPECT_LT(position(under("a/b")), position(under("a/b/c")));

  TempTree many(TempTree::fast_base()), later;
  // One more than the cap of 5000, so the list is cut off inside the first root.
  for (int i = 0; i < 5001; ++i) many.mkdir("f" + std::to_string(i));
  later.mkdir("never");
  harness.open({many.root(), later.root()});
  auto capped = harness.run("fs_list_folders");
  ASSERT_TRUE(capped.ok);
  EXPECT_EQ(capped.value["folders"].size(), 5000u);
  EXPECT_EQ(capped.value["truncated"], true);
  std::filesystem::remove_all(many / "f0");
  auto exact = harness.run("fs_list_folders");
  EXPECT_EQ(exact.value["folders"].size(), 5000u);
  EXPECT_EQ(exact.value["truncated"], true);  // the later root's folder is the 5001st
  // Leaves exactly 5000 folders over both roots: a list that is full but complete is not
  // truncated.
  std::filesystem::remove_all(later / "never");
  auto fits = harness.run("fs_list_folders");
  EXPECT_EQ(fits.value["folders"].size(), 5000u);
  EXPECT_EQ(fits.value["truncated"], false);
}

}  // namespace
}  // namespace zuvo::commands
