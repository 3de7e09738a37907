/*
 * Runs the update loop in real time against a fake server and counts its requests under the
 * different update modes. It also checks which program paths release_layout_of accepts as part of
 * a release layout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/settings_store.hpp"
#include "update/update_loop.hpp"
#include "update/update_mode.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

using namespace std::chrono_literals;

// The manifest requests the loop makes in about a second, with the mode set to `mode`.
std::size_t requests_in_a_second(const char* mode) {
  testing::FakeUpdateServer server;
  // The manifest offers the running version, so there is no newer release to fetch and the count
  // reflects manifest requests.
  server.script({{"GET /latest.json", {{"body", R"({"version":"1.0.0","url":"https://x/","signature":"s"})"}}}});
  auto database = testing::migrated_database();
  // A null mode leaves the setting unwritten, which must behave like "default".
  if (mode) {
    EXPECT_TRUE(settings_write(*database->lock(), "user", kUpdateModeKey, nlohmann::json(mode)));
  }
  auto slice = std::make_shared<UpdateSlice>();
  // With a first delay of 100 ms and an interval of 200 ms, checks fall due at about 100, 300,
  // 500, 700 and 900 ms. The tests ask for just two, which leaves room for a slow machine.
  slice->configure(UpdaterConfig{.endpoint = server.url("/latest.json"),
                                 .public_key = "k",
                                 .ca_file = server.ca_file(),
                                 .running_version = "1.0.0",
                                 .first_delay = 100ms,
                                 .interval = 200ms},
                   nullptr);
  UpdateLoop loop;
  EXPECT_TRUE(loop.start(slice, database));
  std::this_thread::sleep_for(1s);
  loop.stop();
  return server.requests().size();
}

TEST(UpdateLoop, OnlyTheAutomaticModeChecks) {
  EXPECT_GE(requests_in_a_second(nullptr), 2u);
  EXPECT_GE(requests_in_a_second("default"), 2u);
  EXPECT_EQ(requests_in_a_second("manual"), 0u);
  EXPECT_EQ(requests_in_a_second("none"), 0u);
}

TEST(UpdateLoop, ABuildCopyStartsNoThreadAndStopsAtOnce) {
  // The slice is left without a configuration; start must still report success, and stop must
  // return.
  auto slice = std::make_shared<UpdateSlice>();
  UpdateLoop loop;
  EXPECT_TRUE(loop.start(slice, testing::migrated_database()));
  loop.stop();
}

TEST(UpdateReleaseLayout, OnlyTheReleaseThatCurrentNamesIsALayout) {
  testing::TempFolder root;
  namespace fs = std::filesystem;
  for (const char* version : {"1.0.0", "1.1.0"}) fs::create_directories(root.path() / "releases" / version / "bin");
  fs::create_directory_symlink("releases/1.1.0", root.path() / "current");
  // The program file is not created, so the answer has to come from the path and the link.
  auto running = root.path() / "releases/1.1.0/bin/zuvoforge";
  auto layout = release_layout_of(running);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->root, root.path());
  EXPECT_EQ(layout->version, "1.1.0");
  // A release folder that current does not name is refused, as is a program outside bin.
  EXPECT_FALSE(release_layout_of(root.path() / "releases/1.0.0/bin/zuvoforge"));
  EXPECT_FALSE(release_layout_of(root.path() / "releases/1.1.0/zuvoforge"));
  EXPECT_FALSE(release_layout_of("/usr/bin/zuvoforge"));
  fs::remove(root.path() / "current");
  EXPECT_FALSE(release_layout_of(running));
  // A folder named current is not the link the swap renames over.
  fs::create_directory(root.path() / "current");
  EXPECT_FALSE(release_layout_of(running));
}

}  // namespace
}  // namespace zuvo::update
