/*
 * Checks the life of the threads in a `HookWorkers` pool: an idle one is reused, a busy one makes
 * the pool grow, and idle ones end. Jobs are held back with promises and latches, so the counts
 * are read in a known state, while changes on the pool's own threads are awaited with
 * `eventually`.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>

#include "agents/hook_workers.hpp"
#include "../terminals/terminal_test_support.hpp"

namespace zuvo::agents {
namespace {

using namespace std::chrono_literals;
using terminals::testing::eventually;

std::string thread_name() {
  // Linux thread names hold at most 15 characters and a terminating zero.
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  return name;
}

TEST(HookWorkers, AThreadServesTheNextJobAfterItsOwn) {
  HookWorkers workers("zuvo-hook", 20s);
  std::mutex lock;
  std::set<std::thread::id> seen;
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    std::promise<void> done;
    ASSERT_TRUE(workers.run([&] {
      std::lock_guard guard(lock);
      seen.insert(std::this_thread::get_id());
      names.insert(thread_name());
      done.set_value();
    }));
    done.get_future().wait();
    // The promise is set inside the job, before its thread is idle again. Without this wait the
    // next `run` could start a second thread.
    ASSERT_TRUE(eventually([&] { return workers.idle_threads() == 1; }));
  }
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(names, std::set<std::string>{"zuvo-hook"});
  EXPECT_EQ(workers.threads(), 1u);
}

TEST(HookWorkers, BusyWorkersGetCompanyAndIdleOnesEnd) {
  HookWorkers workers("zuvo-hook", 100ms);
  std::latch release(1);
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(workers.run([&] {
      release.wait();
      ++ran;
    }));
  }
  // Each job waits, so none could take another: three threads.
  EXPECT_EQ(workers.threads(), 3u);
  release.count_down();
  ASSERT_TRUE(eventually([&] { return ran == 3; }));
  // Without further jobs they end after their idle life.
  EXPECT_TRUE(eventually([&] { return workers.threads() == 0; }));
  EXPECT_EQ(workers.idle_threads(), 0u);
}

TEST(HookWorkers, AJobStillRunningWhenTheyAreDestroyedFinishes) {
  std::latch release(1);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    HookWorkers workers("zuvo-hook", 20s);
    // `finished` is shared because the job outlives the block. The latch is still closed when the
    // block ends, so a destructor that waited for its jobs would hang.
    ASSERT_TRUE(workers.run([&release, finished] {
      release.wait();
      *finished = true;
    }));
  }
  release.count_down();
  EXPECT_TRUE(eventually([&] { return finished->load(); }));
}

}  // namespace
}  // namespace zuvo::agents
