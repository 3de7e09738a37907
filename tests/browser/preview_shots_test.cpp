// Saving screenshots for agents: names claimed side by side, the ignore file, pruning, links
// refused; and the clip of a pane's PNG.
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "browser/capture_params.hpp"
#include "browser/preview_shots.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::browser {
namespace {

namespace fs = std::filesystem;
// The eight bytes that each PNG file starts with. A save looks at this signature and not at the
// picture behind it, so the tests can use it with any tail.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

// Reads the file as raw bytes. A file that cannot be opened reads as an empty string, so
// comparisons fail without an exception.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes a file with a chosen modification time, which is what pruning sorts by. An existing file
// loses its content.
void touch(const fs::path& path, time_t when) {
  // The temporary stream is closed at the end of this statement. If it were still open, its late
  // write would replace the time set below.
  std::ofstream(path) << "x";
  struct utimbuf times {when, when};
  ::utime(path.c_str(), &times);
}

// The first workspace folder gets the pictures, inside its .zuvo folder. An empty list and no list
// both fall back to the data folder.
TEST(PreviewShots, TheFolderFollowsTheWorkspace) {
  EXPECT_EQ(previews_folder(std::vector<fs::path>{"/w/a", "/w/b"}, "/d"), fs::path("/w/a/.zuvo/previews"));
  EXPECT_EQ(previews_folder(std::vector<fs::path>{}, "/d"), fs::path("/d/previews"));
  EXPECT_EQ(previews_folder(std::nullopt, "/d"), fs::path("/d/previews"));
}

TEST(PreviewShots, OnlyPngsOfTheAllowedSizeAreSaved) {
  testing::TempFolder root;
  const auto folder = root / "previews";
  struct Case {
    std::string bytes;
    bool saved;
  };
  // The limit is inclusive: a picture of exactly kShotBytesMax bytes is saved and one byte more is
  // refused. Seven bytes of the signature are not enough.
  const Case cases[] = {
      {"", false},
      {kPng, true},
      {kPng.substr(0, 7), false},
      {"\xFF\xD8\xFF\xE0 a jpeg", false},
      {kPng + std::string(kShotBytesMax - kPng.size(), 'x'), true},
      {kPng + std::string(kShotBytesMax - kPng.size() + 1, 'x'), false},
  };
  std::int64_t now = 1000;
  for (const auto& c : cases) {
    // The time goes up before each save, so the names do not collide and stay without a number at
    // the end.
    auto saved = store_preview_shot(folder, c.bytes, ++now);
    ASSERT_EQ(saved.has_value(), c.saved) << c.bytes.size();
    if (!c.saved) {
      // Empty, foreign and oversized data all answer the same text.
      EXPECT_EQ(saved.error(), kNotPngText);
      continue;
    }
    EXPECT_EQ(*saved, folder / ("preview-" + std::to_string(now) + ".png"));
    EXPECT_EQ(read(*saved), c.bytes);
  }
  // The pattern * makes git ignore everything in the folder, this file included, so screenshots do
  // not appear as changes in the user's project.
  EXPECT_EQ(read(folder / ".gitignore"), "# Screenshots of the Browser pane for agents (ZUVOFORGE).\n*\n");
  EXPECT_EQ(read(folder / ".gitignore").size(), 60u);

  // An edited ignore file stays; a deleted one comes back.
  std::ofstream(folder / ".gitignore") << "mine\n";
  // The ignore file is written only when it is missing, so a user's own version survives later
  // saves.
  ASSERT_TRUE(store_preview_shot(folder, kPng, ++now));
  EXPECT_EQ(read(folder / ".gitignore"), "mine\n");
  fs::remove(folder / ".gitignore");
  ASSERT_TRUE(store_preview_shot(folder, kPng, ++now));
  EXPECT_EQ(read(folder / ".gitignore").size(), 60u);
}

// All threads save at the same time value and so want the same name. The name must be claimed in
// one step with creating the file; a check followed by a write would let two threads pick one
// name.
TEST(PreviewShots, SavesSideBySideNeverShareAFile) {
  testing::TempFolder root;
  const auto folder = root / "w" / ".zuvo" / "previews";
  constexpr int kSaves = 12;
  std::vector<std::string> paths(kSaves);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSaves; ++i) {
    threads.emplace_back([&, i] {
      auto saved = store_preview_shot(folder, kPng + std::to_string(i), 5000);
      // Each thread writes its own element of a vector that has its full size already, so no lock
      // is needed.
      paths[i] = saved ? saved->string() : "failed: " + saved.error();
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> names;
  for (int i = 0; i < kSaves; ++i) {
    // The content differs per thread, so reading it back shows that no save overwrote another.
    EXPECT_EQ(read(paths[i]), kPng + std::to_string(i)) << paths[i];
    names.insert(fs::path(paths[i]).filename().string());
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kSaves));
  EXPECT_TRUE(names.contains("preview-5000.png"));
  EXPECT_TRUE(names.contains("preview-5000-2.png"));
  // The first save gets the plain name and the next ones count from 2, so twelve saves end at -12
  // and there is no -1.
  EXPECT_TRUE(names.contains("preview-5000-" + std::to_string(kSaves) + ".png"));
}

TEST(PreviewShots, PruningKeepsTheNewestTwentyInsideTheFolder) {
  testing::TempFolder root;
  const auto folder = root / "previews";
  fs::create_directories(folder);
  for (int i = 0; i < 20; ++i) touch(folder / ("preview-" + std::to_string(100 + i) + ".png"), 1'000'000 + i);
  // These three are older than the pictures and would go first if pruning counted them. The name
  // must match in case, prefix and extension to be a picture.
  touch(folder / "Preview-1.png", 1);
  touch(folder / "preview-1.PNG", 1);
  touch(folder / "notes.txt", 1);
  // A link among the pictures is removed as a link; what it points to stays.
  testing::TempFolder outside;
  touch(outside / "keep.png", 1);
  fs::create_symlink(outside / "keep.png", folder / "preview-0.png");
  // The time is set on the link itself and not on its target. At 500 seconds it is older than the
  // pictures, which start at 1000000, so the link is first in line.
  struct timespec old_times[2] = {{500, 0}, {500, 0}};
  ::utimensat(AT_FDCWD, (folder / "preview-0.png").c_str(), old_times, AT_SYMLINK_NOFOLLOW);

  // The folder now has 20 pictures and the link, and this save makes 22. Pruning back to 20
  // removes the link and then preview-100.png. The large time only forms the name; the new file's
  // age comes from the file system.
  auto saved = store_preview_shot(folder, kPng, 2'000'000'000'000);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(fs::exists(outside / "keep.png"));
  EXPECT_FALSE(fs::is_symlink(folder / "preview-0.png"));
  EXPECT_FALSE(fs::exists(folder / "preview-100.png"));  // the oldest real picture
  EXPECT_TRUE(fs::exists(folder / "preview-101.png"));
  for (const char* other : {"Preview-1.png", "preview-1.PNG", "notes.txt"}) EXPECT_TRUE(fs::exists(folder / other)) << other;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(folder)) pictures += entry.path().filename().string().starts_with("preview-") &&
                                                                        entry.path().extension() == ".png";
  EXPECT_EQ(pictures, 20);

  // A picture saved while the clock stands behind the others is never pruned by its own save.
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Moves the other pictures about a day ahead of the clock, so that the next save produces the
    // oldest file in the folder.
    if (entry.path().filename().string().starts_with("preview-")) touch(entry.path(), ::time(nullptr) + 100000);
  }
  auto behind = store_preview_shot(folder, kPng, 7);
  ASSERT_TRUE(behind);
  EXPECT_TRUE(fs::exists(*behind));
  int after = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    after += entry.path().filename().string().starts_with("preview-") && entry.path().extension() == ".png";
  }
  // The 20 others are the newest twenty and stay, and the fresh one is kept as an exception. The
  // folder may thus hold one more than the limit; without the exception the caller would get a
  // path to a deleted file.
  EXPECT_EQ(after, 21);
}

// A link at the folder or at the .zuvo above it would carry the pictures out of the workspace, and
// pruning would then delete files elsewhere. Both levels are tested on their own.
TEST(PreviewShots, LinkedFoldersAreRefused) {
  testing::TempFolder root;
  testing::TempFolder elsewhere;
  fs::create_directories(root / "a");
  fs::create_directory_symlink(elsewhere.path(), root / "a" / ".zuvo");
  auto through_zuvo = store_preview_shot(root / "a" / ".zuvo" / "previews", kPng, 1);
  ASSERT_FALSE(through_zuvo);
  EXPECT_NE(through_zuvo.error().find("is a link"), std::string::npos) << through_zuvo.error();

  fs::create_directories(root / "b" / ".zuvo");
  fs::create_directory_symlink(elsewhere.path(), root / "b" / ".zuvo" / "previews");
  auto through_previews = store_preview_shot(root / "b" / ".zuvo" / "previews", kPng, 1);
  ASSERT_FALSE(through_previews);
  EXPECT_NE(through_previews.error().find("is a link"), std::string::npos);
  // The refusal has to come before anything is written, the ignore file included.
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  // A folder that cannot be made answers the system's words.
  std::ofstream(root / "file") << "x";
  // The parent is a plain file, so the folder cannot be created; this failure is returned as an
  // error text and not thrown.
  auto blocked = store_preview_shot(root / "file" / "previews", kPng, 1);
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().empty());
}

TEST(CaptureParams, TheClipIsTheViewInCssPixels) {
  struct Case {
    double width, height, scale, zoom;
    nlohmann::json clip;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Width and height are divided by the scale alone, and the clip's scale is 1 / (scale * zoom):
  // 1600 / 2 = 800, 1000 / 2 = 500 and 1 / (2 * 1.25) = 0.4. A factor that is zero, negative or
  // not finite counts as 1. In the last row the divisions overflow to infinity, which ends up as
  // null because JSON has no such number.
  const Case cases[] = {
      {1600, 1000, 2, 1.25, {{"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", 500.0}, {"scale", 0.4}}},
      {1280, 720, 1, 1, {{"x", 0.0}, {"y", 0.0}, {"width", 1280.0}, {"height", 720.0}, {"scale", 1.0}}},
      {1280, 720, 0, -1, {{"x", 0.0}, {"y", 0.0}, {"width", 1280.0}, {"height", 720.0}, {"scale", 1.0}}},
      {1280, 720, nan, inf, {{"x", 0.0}, {"y", 0.0}, {"width", 1280.0}, {"height", 720.0}, {"scale", 1.0}}},
      {0, 0, 1, 1, {{"x", 0.0}, {"y", 0.0}, {"width", 0.0}, {"height", 0.0}, {"scale", 1.0}}},
      {1e308, 0, 1e-300, 1e-300, {{"x", 0.0}, {"y", 0.0}, {"width", nullptr}, {"height", 0.0}, {"scale", nullptr}}},
  };
  for (const auto& c : cases) {
    auto params = capture_params(c.width, c.height, c.scale, c.zoom);
    EXPECT_EQ(params["clip"], c.clip) << c.width << " " << c.scale;
    EXPECT_EQ(params["format"], "png");
    EXPECT_EQ(params["fromSurface"], true);
    EXPECT_EQ(params["captureBeyondViewport"], false);
  }
  // Json compares 1 and 1.0 as equal, so the rows above would not notice integers. The dumped text
  // shows that the numbers are written as floating point.
  EXPECT_EQ(capture_params(1, 1, 1, 1)["clip"].dump(), R"({"height":1.0,"scale":1.0,"width":1.0,"x":0.0,"y":0.0})");
}

}  // namespace
}  // namespace zuvo::browser
