// The engines as setup starts them and shutdown stops them: each runs on a thread of its own, a
// second start while it runs adds none, and the stop leaves no thread, no child and no hold on the
// state, twice over.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/startup.hpp"
#include "db/database_test_support.hpp"
#include "state/app_state.hpp"
#include "state/mission_host_app.hpp"
#include "support/temp_folder.hpp"
#include "support/thread_names.hpp"

namespace zuvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testing::threads_named;

// The children of every thread of this process.
std::set<std::string> children() {
  std::set<std::string> pids;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (std::string pid; list >> pid;) pids.insert(pid);
  }
  return pids;
}

template <typename Condition>
bool within_seconds(int seconds, Condition condition) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The missions a pass announced.
class Announced {
 public:
  void add(const std::string& id) {
    {
      std::lock_guard lock(mutex_);
      ids_.insert(id);
    }
    changed_.notify_all();
  }
  bool wait_for(const std::string& id) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return ids_.contains(id); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> ids_;
};

TEST(EngineLifecycle, StartAndStopTwiceLeaveNothingRunning) {
  testing::TempFolder data;
  auto app = testing::app_with_database(data / "zuvo.db");
  auto state = app->state();
  const auto children_before = children();
  const auto holders_before = state.use_count();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Announced announced;
    auto announce = [&](const std::string& id) { announced.add(id); };
    for (int start = 0; start < 2; ++start) {
      ASSERT_TRUE(state->composer_loop.start(state->composer_panes, kestrix_context(*state), [](const std::string&) {}));
      ASSERT_TRUE(state->missions->start(make_app_mission_host(app), announce));
    }
    EXPECT_TRUE(within_seconds(10, [] { return threads_named("zuvo-composer") == 1; }));
    EXPECT_TRUE(within_seconds(10, [] { return threads_named("zuvo-missions") == 1; }));
    ASSERT_NE(state->missions->host(), nullptr);

    // A change raises the wake; the engine's own pass takes it and announces the mission.
    auto mission = "vm-round-" + std::to_string(round);
    state->missions->changed().insert(mission);
    EXPECT_TRUE(announced.wait_for(mission));

    on_exit(app);
    EXPECT_EQ(threads_named("zuvo-composer"), 0u);
    EXPECT_EQ(threads_named("zuvo-missions"), 0u);
    EXPECT_EQ(children(), children_before);
    EXPECT_EQ(state->missions->host(), nullptr);
    // The engine let go of its host, and with it of the state the host holds.
    EXPECT_EQ(state.use_count(), holders_before);
  }
}

// Dropping the last owner of a running engine ends its thread too.
TEST(EngineLifecycle, ADroppedEngineLeavesNoThread) {
  testing::TempFolder data;
  auto app = testing::app_with_database(data / "zuvo.db");
  {
    auto engine = std::make_shared<vantor::MissionEngine>();
    ASSERT_TRUE(engine->start(make_app_mission_host(app), [](const std::string&) {}));
    kestrix::ComposerLoop loop;
    ASSERT_TRUE(loop.start(app->state()->composer_panes, kestrix_context(*app->state()), [](const std::string&) {}));
    EXPECT_TRUE(within_seconds(10, [] { return threads_named("zuvo-missions") == 1; }));
    EXPECT_TRUE(within_seconds(10, [] { return threads_named("zuvo-composer") == 1; }));
  }
  EXPECT_EQ(threads_named("zuvo-missions"), 0u);
  EXPECT_EQ(threads_named("zuvo-composer"), 0u);
}

}  // namespace
}  // namespace zuvo
