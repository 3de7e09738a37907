// The engine's wake: what reaches the inbox or the changed set wakes the thread that waits for a
// pass, and a wait that nothing raised ends at its deadline.
#include <gtest/gtest.h>

#include <future>

#include "vantor/mission_engine.hpp"

namespace zuvo::vantor {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PassWake, InboxPostsAndChangedMissionsWakeTheWaitingPass) {
  struct Case {
    const char* name;
    std::function<void(MissionEngine&)> news;
  };
  const Case cases[] = {
      {"a message", [](MissionEngine& e) { e.inbox()->post(AgentExited{true, "v1-a", 1, 3}); }},
      {"a changed mission", [](MissionEngine& e) { e.changed().insert("v1"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MissionEngine engine;
    auto waiting = std::async(std::launch::async,
                              [&] { return engine.wake()->wait_until(Clock::now() + std::chrono::seconds(120)); });
    c.news(engine);
    EXPECT_TRUE(waiting.get());
    // The mark was taken: the next wait sees nothing new.
    EXPECT_FALSE(engine.wake()->wait_until(Clock::now() + std::chrono::milliseconds(20)));
  }
}

TEST(PassWake, AnInboxWithoutAWakeStillTakesMessages) {
  Inbox inbox;
  inbox.post(AgentExited{true, "v1-a", 1, 3});
  EXPECT_EQ(inbox.take_all().size(), 1u);
}

}  // namespace
}  // namespace zuvo::vantor
