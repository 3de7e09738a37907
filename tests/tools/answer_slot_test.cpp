/*
 * Checks that an empty slot is not ready and times out, and that a waiting caller gets the first
 * of two answers delivered from another thread, while the second is dropped.
 */
#include "tools/answer_slot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zuvo::tools {
namespace {

using namespace std::chrono_literals;

TEST(AnswerSlot, HandsTheFirstAnswerToAWaitingCaller) {
  AnswerSlot<std::string> slot;
  EXPECT_FALSE(slot.ready());
  EXPECT_FALSE(slot.wait_until(std::chrono::steady_clock::now() + 20ms));

  std::thread reader([&] {
    std::this_thread::sleep_for(20ms);
    slot.deliver("first");
    slot.deliver("second");
  });
  EXPECT_TRUE(slot.wait_until(std::chrono::steady_clock::now() + 10s));
  reader.join();
  EXPECT_TRUE(slot.ready());
  EXPECT_EQ(slot.take(), "first");
}

}  // namespace
}  // namespace zuvo::tools
