// The hand-over between the reader and the forwarder: the reader may forward a chunk itself only
// when nothing is queued and the forwarder has finished with everything it took, or output would
// reach the screen out of order.
#include "terminals/bounded_queue.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zuvo::terminals
