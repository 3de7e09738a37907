// The hand-over between the reader and the forwarder: the reader may forward a chunk itself only
// when nothing is queued and the forwarder has finished with everything it took, or output would
// reach the screen out of order.
#include "terminals/bounded_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace zuvo::terminals {
namespace {

using Queue = BoundedQueue<std::string>;

TEST(TerminalChunkHandover, SenderWorksOnlyBehindAnIdleReceiver) {
  Queue queue;
  std::string chunk = "a";
  EXPECT_EQ(queue.hand_over(chunk), Queue::Handover::ReceiverIdle);
  EXPECT_EQ(chunk, "a");  // left to the sender

  ASSERT_TRUE(queue.send("b"));
  std::string taken;
  ASSERT_EQ(queue.receive(taken), Queue::Status::Item);
  // Queue empty, but the receiver is still working on "b".
  chunk = "c";
  EXPECT_EQ(queue.hand_over(chunk), Queue::Handover::Queued);
  queue.receiver_idle();
  // Idle, but "c" is still queued ahead of anything new.
  chunk = "d";
  EXPECT_EQ(queue.hand_over(chunk), Queue::Handover::Queued);
  ASSERT_EQ(queue.receive(taken), Queue::Status::Item);
  EXPECT_EQ(taken, "c");
  ASSERT_EQ(queue.receive(taken), Queue::Status::Item);
  EXPECT_EQ(taken, "d");
  queue.receiver_idle();
  chunk = "e";
  EXPECT_EQ(queue.hand_over(chunk), Queue::Handover::ReceiverIdle);

  queue.close_receiver();
  EXPECT_EQ(queue.hand_over(chunk), Queue::Handover::ReceiverGone);
}

// A receiver gathering a flood naps until its deadline: items sent meanwhile wait for it, what is
// already queued is taken at once, and closing the queue ends the nap.
TEST(TerminalChunkHandover, CollectLooksAgainOnlyAtItsDeadline) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  std::string taken;
  {
    Queue queue;
    const auto deadline = Clock::now() + milliseconds(150);
    std::jthread sender([&] {
      std::this_thread::sleep_for(milliseconds(10));
      queue.send("sent during the nap");
    });
    ASSERT_EQ(queue.collect(taken, deadline), Queue::Status::Item);
    EXPECT_GE(Clock::now(), deadline);
    EXPECT_EQ(taken, "sent during the nap");
  }
  {
    Queue queue;
    ASSERT_TRUE(queue.send("queued"));
    const auto start = Clock::now();
    ASSERT_EQ(queue.collect(taken, start + std::chrono::seconds(30)), Queue::Status::Item);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(taken, "queued");
    const auto deadline = Clock::now() + milliseconds(20);
    EXPECT_EQ(queue.collect(taken, deadline), Queue::Status::Timeout);
    EXPECT_GE(Clock::now(), deadline);
  }
  {
    Queue queue;
    const auto start = Clock::now();
    std::jthread closer([&] {
      std::this_thread::sleep_for(milliseconds(10));
      queue.close();
    });
    EXPECT_EQ(queue.collect(taken, start + std::chrono::seconds(30)), Queue::Status::Closed);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace zuvo::terminals
