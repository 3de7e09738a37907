// The events queue between the host's threads and the events thread.
#include <gtest/gtest.h>

#include <thread>

#include "exthost/events.hpp"

namespace zuvo::exthost {
namespace {

TEST(ExtHostEvents, QueuedBurstGoesInFullBatchesInOrder) {
  auto queue = std::make_shared<EventQueue>();
  auto emitter = std::make_shared<ExtHostEmitter>(queue);
  for (int i = 0; i < 1000; ++i) emitter->emit(ExtHostEvent::message(std::to_string(i)));
  emitter->emit(ExtHostEvent::exit(std::nullopt));
  emitter.reset();  // the last share: the queue closes, what is queued still goes
  std::vector<std::size_t> sizes;
  std::vector<std::string> order;
  for (auto batch = queue->next_batch(); !batch.empty(); batch = queue->next_batch()) {
    sizes.push_back(batch.size());
    for (const auto& event : batch) order.push_back(event_json(event).dump());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 256, 233}));
  ASSERT_EQ(order.size(), 1001u);
  EXPECT_EQ(order.front(), R"({"data":"0","event":"message"})");
  EXPECT_EQ(order[999], R"({"data":"999","event":"message"})");
  EXPECT_EQ(order.back(), R"({"code":null,"event":"exit"})");
  // Closed and drained: a push is dropped.
  queue->push(ExtHostEvent::log("late"));
  EXPECT_TRUE(queue->next_batch().empty());
}

TEST(ExtHostEvents, ShapesOfTheThreeKinds) {
  EXPECT_EQ(event_json(ExtHostEvent::log("a\"b")).dump(), R"({"data":"a\"b","event":"log"})");
  EXPECT_EQ(event_json(ExtHostEvent::exit(-1073741819)).dump(), R"({"code":-1073741819,"event":"exit"})");
}

TEST(ExtHostEvents, LoneEventIsSentWithoutWaitingForMore) {
  auto queue = std::make_shared<EventQueue>();
  ExtHostEmitter emitter(queue);
  emitter.emit(ExtHostEvent::log("alone"));
  // The batch ends at its window although the queue stays open.
  auto batch = queue->next_batch();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].data, "alone");
  std::thread later([&] { emitter.emit(ExtHostEvent::log("next")); });
  batch = queue->next_batch();
  later.join();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].data, "next");
}

}  // namespace
}  // namespace zuvo::exthost
