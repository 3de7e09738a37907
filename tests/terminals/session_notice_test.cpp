// The terminal registry's notice: once for each start, end and removal, and once for each spell
// of output or input after a quiet second, however much streams within it.
#include <gtest/gtest.h>

#include <atomic>

#include "terminal_test_support.hpp"

namespace zuvo::terminals {
namespace {

using testing::EventLog;
using testing::Terminals;
using testing::eventually;

struct Counted {
  Terminals terminals;
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  Counted() {
    terminals.registry->listed.set([count = count] { ++*count; });
  }
};

TEST(SessionNotice, ActivityStartsAfterAQuietSecond) {
  struct Case {
    std::optional<std::uint64_t> before;
    std::uint64_t now;
    bool starts;
  };
  const Case cases[] = {
      {std::nullopt, 5'000, true}, {5'000, 5'000, false}, {5'000, 5'999, false},
      {5'000, 6'000, true},        {5'000, 90'000, true},  {9'000, 5'000, true},  // the clock went back
  };
  for (const auto& c : cases) {
    EXPECT_EQ(starts_activity(c.before, c.now), c.starts) << (c.before ? *c.before : 0) << " -> " << c.now;
  }
}

TEST(SessionNotice, StartInputOutputEndAndRemovalEachAnnouncedOnce) {
  Counted h;
  EventLog log;
  // Prints nothing until it reads a line, then a burst of 300 lines, then ends.
  auto info = h.terminals.start("/bin/sh", {"-c", "read x; i=0; while [ $i -lt 300 ]; do echo line$i; i=$((i+1)); done"},
                                &log);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(h.count->load(), 1);  // started

  ASSERT_TRUE(terminal_write_bytes(*h.terminals.registry, info->id, "go\n"));
  ASSERT_TRUE(log.wait_for_exit());
  // The input, the one spell of echo and output that followed it, and the end.
  ASSERT_TRUE(eventually([&] { return h.count->load() >= 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(h.count->load(), 4);
  EXPECT_FALSE(terminal_list(*h.terminals.registry).front().running);

  terminal_remove(h.terminals.registry, info->id, {});
  EXPECT_EQ(h.count->load(), 5);
  terminal_remove(h.terminals.registry, info->id, {});  // already gone: nothing changes
  EXPECT_EQ(h.count->load(), 5);
}

TEST(SessionNotice, TypingWithinASecondIsOneSpell) {
  Counted h;
  auto info = h.terminals.start("/bin/cat", {}, nullptr);
  ASSERT_TRUE(info) << info.error().message();
  auto session = h.terminals.session(info->id);
  // The echo falls in the output spell that has just begun, so only input is counted here.
  {
    std::lock_guard lock(session->info_lock);
    session->info.last_output_ms = static_cast<std::uint64_t>(now_ms());
  }
  for (char key : std::string("hello")) ASSERT_TRUE(terminal_write_bytes(*h.terminals.registry, info->id, std::string(1, key)));
  EXPECT_EQ(h.count->load(), 2);  // started, then one spell of typing
  {
    std::lock_guard lock(session->info_lock);
    session->info.last_input_ms = *session->info.last_input_ms - kActivityNoticeGapMs;
  }
  ASSERT_TRUE(terminal_write_bytes(*h.terminals.registry, info->id, "!"));
  EXPECT_EQ(h.count->load(), 3);  // a key after a quiet second starts a new spell
}

}  // namespace
}  // namespace zuvo::terminals
