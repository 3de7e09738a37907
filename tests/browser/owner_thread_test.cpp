// Work the browser panes' owner thread runs later: in the order it falls due, never once cancelled.
#include "browser/owner_thread.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zuvo::browser {
namespace {

using namespace std::chrono_literals;

struct Log {
  std::mutex mutex;
  std::string text;
  void add(char c) {
    std::lock_guard lock(mutex);
    text += c;
  }
  std::string read() {
    std::lock_guard lock(mutex);
    return text;
  }
};

// Waits for `mark` to have run on the owner thread.
void run_until(OwnerThread& owner, char mark, Log& log) {
  for (int i = 0; i < 400 && log.read().find(mark) == std::string::npos; ++i) {
    auto answer = on_window_thread<bool>(owner, [](const OneShot<bool>& reply) { reply.send(true); });
    ASSERT_TRUE(answer);
    std::this_thread::sleep_for(10ms);
  }
}

TEST(OwnerThread, DelayedWorkRunsWhenDueUnlessDropped) {
  Log log;
  OwnerThread owner;
  owner.post([&] { log.add('a'); });
  auto late = owner.post_after(500ms, [&] { log.add('c'); });
  auto early = owner.post_after(10ms, [&] { log.add('b'); });
  auto dropped = owner.post_after(200ms, [&] { log.add('x'); });
  auto cancelled = owner.post_after(300ms, [&] { log.add('y'); });
  dropped = DelayedWork();
  cancelled.cancel();
  // A handle moved on still runs its work once.
  auto moved = std::move(late);
  run_until(owner, 'c', log);
  EXPECT_EQ(log.read(), "abc");

  // Work still waiting when the thread stops never runs; its handle may go afterwards.
  auto pending = owner.post_after(1h, [&] { log.add('z'); });
  owner.stop();
  EXPECT_EQ(log.read(), "abc");
  EXPECT_FALSE(owner.post([&] { log.add('z'); }));
}

// Work for later may arm further work from the owner thread itself, and replacing a handle there
// cancels the work it held, as a pane does on each new frame.
TEST(OwnerThread, DelayedWorkCanBeReplacedFromTheOwnerThread) {
  Log log;
  OwnerThread owner;
  DelayedWork slot;
  DelayedWork fence;
  owner.post([&] {
    slot = owner.post_after(5ms, [&] {
      log.add('1');
      slot = owner.post_after(20ms, [&] { log.add('x'); });
      slot = owner.post_after(5ms, [&] { log.add('2'); });
      fence = owner.post_after(60ms, [&] { log.add('3'); });
    });
  });
  run_until(owner, '3', log);
  owner.stop();
  EXPECT_EQ(log.read(), "123");
}

}  // namespace
}  // namespace zuvo::browser
