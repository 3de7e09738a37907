// How one burst is gathered: temporary files, git internals, generated folders, the 500-path cap.
#include "filesystem/watcher_batch.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace zuvo::filesystem {
namespace {

WatchMessage change(std::vector<std::filesystem::path> paths, ChangeKind kind = ChangeKind::Modify) {
  return {kind, std::move(paths)};
}

// Makes distinct paths, since repeats would be merged and not count towards the limits: count 3
// gives f0000.js, f0001.js and f0002.js.
std::vector<std::filesystem::path> numbered(const std::string& folder, int count) {
  std::vector<std::filesystem::path> out;
  for (int i = 0; i < count; ++i) out.emplace_back(fmt::format("{}/f{:04}.js", folder, i));
  return out;
}

TEST(WatcherBatch, BurstRules) {
  struct Case {
    const char* name;
    std::vector<WatchMessage> messages;
    // An empty list differs from nothing: it means that an event is sent without paths, as when
    // only git's state changed or a watcher error was seen.
    std::optional<std::vector<std::string>> paths;  // nothing: no event at all
    bool git_changed = false;
    bool overflow = false;
  };
  // The rename row carries both names, of which the temporary one is dropped, and a.txt is listed
  // once although two messages name it. Generated folders are judged by size: 2000 files under
  // node_modules shrink to the folder itself, while 20 under dist are listed one by one. A lost
  // event keeps its path and also sets overflow.
  std::vector<Case> cases = {
      {"save through a temporary file",
       {change({"/w/a.txt.1234abcd.zuvo-tmp"}, ChangeKind::Create), change({"/w/a.txt.1234abcd.zuvo-tmp", "/w/a.txt"}, ChangeKind::Rename),
        change({"/w/a.txt"})},
       std::vector<std::string>{"/w/a.txt"}},
      {"staging: the lock is ignored, the index counts",
       {change({"/w/.git/index.lock"}), change({"/w/.git/index"})},
       std::vector<std::string>{},
       true},
      {"commit internals are quiet until a ref moves",
       {change({"/w/.git/objects/ab/cdef"}), change({"/w/.git/logs/HEAD"}), change({"/w/.git/lfs/x"})},
       std::nullopt},
      {"a ref moving sets gitChanged", {change({"/w/.git/objects/ab/cd"}), change({"/w/.git/refs/heads/main"})},
       std::vector<std::string>{}, true},
      {"a '.lock' name in a nested repository's git folder", {change({"/w/sub/.git/HEAD.lock"})}, std::nullopt},
      {"only ignored paths send nothing", {change({"/w/x.zuvo-tmp", "/w/.git/objects/1"})}, std::nullopt},
      {"access events are dropped", {change({"/w/a"}, ChangeKind::Access)}, std::nullopt},
      {"an install collapses to the generated folder", {change(numbered("/w/node_modules/pkg", 2000), ChangeKind::Create)},
       std::vector<std::string>{"/w/node_modules"}},
      {"small generated groups are listed", {change(numbered("/w/dist", 20)), change(numbered("/w/src", 5))},
       [] {
         std::vector<std::string> all;
         for (auto& p : numbered("/w/dist", 20)) all.push_back(p.string());
         for (auto& p : numbered("/w/src", 5)) all.push_back(p.string());
         return all;
       }()},
      {"a generated name at the root's top is a file, not a group", {change({"/w/build"})},
       std::vector<std::string>{"/w/build"}},
      {"repeated paths are listed once", {change({"/w/a"}), change({"/w/a"})}, std::vector<std::string>{"/w/a"}},
      {"lost events set overflow", {{ChangeKind::Other, {"/w/a"}, true}}, std::vector<std::string>{"/w/a"}, false, true},
      {"watcher errors set overflow", {{.error = true}}, std::vector<std::string>{}, false, true},
      {"the deepest root decides the group folder", {change({"/w/inner/target/debug/x.o"})},
       std::vector<std::string>{"/w/inner/target/debug/x.o"}},
  };
  for (auto& c : cases) {
    // The roots are nested because the last row needs a path that lies under both. A fresh batch
    // for each case keeps paths and flags from leaking into the next.
    ChangeBatch batch({"/w", "/w/inner"});
    for (const auto& message : c.messages) batch.add(message);
    auto flushed = batch.flush();
    ASSERT_EQ(flushed.has_value(), c.paths.has_value()) << c.name;
    // No event was expected and none came, so there is nothing more to compare.
    if (!flushed) continue;
    auto expected = *c.paths;
    // flush() answers in sorted order, whereas the expected lists are written in whatever order
    // reads best.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(flushed->paths, expected) << c.name;
    EXPECT_EQ(flushed->git_changed, c.git_changed) << c.name;
    EXPECT_EQ(flushed->overflow, c.overflow) << c.name;
  }
}

TEST(WatcherBatch, CapsAndGroupsSharingTheCap) {
  ChangeBatch many({"/w"});
  // One message of 600 plain paths passes the cap by itself: 500 are kept, and overflow tells the
  // receiver that the list is incomplete.
  many.add(change(numbered("/w/src", 600)));
  auto capped = many.flush();
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->paths.size(), 500u);
  EXPECT_TRUE(capped->overflow);

  // A group whose paths no longer fit beside the direct ones is reported as its folder.
  ChangeBatch full({"/w"});
  // 480 direct paths and 30 generated ones make 510, which is over 500. Folding the 30 into their
  // folder leaves 481, and overflow stays false because the folder still stands for them.
  full.add(change(numbered("/w/src", 480)));
  full.add(change(numbered("/w/dist", 30)));
  auto grouped = full.flush();
  ASSERT_TRUE(grouped);
  EXPECT_EQ(grouped->paths.size(), 481u);
  EXPECT_TRUE(std::count(grouped->paths.begin(), grouped->paths.end(), "/w/dist"));
  EXPECT_FALSE(grouped->overflow);

  // The conversion to JSON is tested too, as its key is spelled gitChanged and not like the C++
  // field.
  nlohmann::json payload = *grouped;
  EXPECT_EQ(payload["gitChanged"], false);
  EXPECT_EQ(payload["paths"].size(), 481u);
}

}  // namespace
}  // namespace zuvo::filesystem
