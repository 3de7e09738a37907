// A burst of notices reaches the pages as one event; a notice after the event makes another.
#include "runtime/coalesced_event.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "filesystem/recording_hub.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo {
namespace {

using namespace std::chrono_literals;

TEST(CoalescedEvent, ABurstFromManyThreadsIsOneEvent) {
  auto app = App::create({.headless = true, .main_thread_inline = true, .runtime_threads = 2});
  auto hub = std::make_shared<testing::RecordingHub>();
  app->set_event_hub(hub);
  // The window is wide, and the notices wait for one another, so starting fifty threads on a
  // loaded machine cannot spread the burst past it.
  auto event = CoalescedEvent::create(app, "sessions-changed", 500ms);

  std::latch ready(50);
  std::vector<std::thread> starters;
  for (int i = 0; i < 50; ++i) {
    starters.emplace_back([&] {
      ready.arrive_and_wait();
      event->notify();
    });
  }
  for (auto& t : starters) t.join();
  auto first = hub->wait("sessions-changed", [](const auto& got) { return !got.empty(); });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first.front().is_null());
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(hub->take("sessions-changed").size(), 1u);  // nothing more came of the burst

  event->notify();
  auto second = hub->wait("sessions-changed", [](const auto& got) { return !got.empty(); });
  EXPECT_EQ(second.size(), 1u);
}

TEST(CoalescedEvent, NothingAfterTheAppIsGone) {
  auto hub = std::make_shared<testing::RecordingHub>();
  std::shared_ptr<CoalescedEvent> event;
  {
    auto app = App::create({.headless = true, .main_thread_inline = true, .runtime_threads = 1});
    app->set_event_hub(hub);
    event = CoalescedEvent::create(app, "sessions-changed", 10ms);
  }
  event->notify();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(hub->payloads("sessions-changed").empty());
}

}  // namespace
}  // namespace zuvo
