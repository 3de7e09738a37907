#include "window/caret_rest.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zuvo::window {
namespace {

using namespace std::chrono_literals;

// The rest's timers run on a main context of the test's own, turned for a given time.
class CaretRestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
  }
  void TearDown() override {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  void turn(std::chrono::milliseconds span, const std::function<void()>& each = {}) {
    auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      if (each) each();
      if (!g_main_context_iteration(context_, FALSE)) std::this_thread::sleep_for(2ms);
    }
  }
  GMainContext* context_ = nullptr;
  std::vector<bool> calls_;
};

TEST_F(CaretRestTest, StopsAfterTheQuietSpellAndBlinksAgainAtTheNextInput) {
  CaretRest rest(150ms, [this](bool on) { calls_.push_back(on); });
  turn(80ms);
  EXPECT_TRUE(calls_.empty());
  turn(400ms);
  EXPECT_EQ(calls_, std::vector<bool>{false});
  EXPECT_TRUE(rest.resting());

  rest.input();
  EXPECT_EQ(calls_, (std::vector<bool>{false, true}));
  EXPECT_FALSE(rest.resting());
  turn(400ms);
  EXPECT_EQ(calls_, (std::vector<bool>{false, true, false}));
}

TEST_F(CaretRestTest, InputWithinTheSpellKeepsItBlinking) {
  CaretRest rest(300ms, [this](bool on) { calls_.push_back(on); });
  auto next = std::chrono::steady_clock::now();
  // A key or a move every 40 ms for twice the spell: the rest never starts, so nothing is switched.
  turn(600ms, [&] {
    if (std::chrono::steady_clock::now() < next) return;
    rest.input();
    next += 40ms;
  });
  EXPECT_TRUE(calls_.empty());
  turn(700ms);
  EXPECT_EQ(calls_, std::vector<bool>{false});
}

TEST_F(CaretRestTest, GivesTheBlinkingBackWhenItGoesWhileResting) {
  {
    CaretRest rest(50ms, [this](bool on) { calls_.push_back(on); });
    turn(300ms);
    ASSERT_TRUE(rest.resting());
  }
  EXPECT_EQ(calls_, (std::vector<bool>{false, true}));
  // A rest that ends before its spell leaves nothing armed behind it.
  {
    CaretRest rest(50ms, [this](bool on) { calls_.push_back(on); });
  }
  turn(300ms);
  EXPECT_EQ(calls_.size(), 2u);
}

}  // namespace
}  // namespace zuvo::window
