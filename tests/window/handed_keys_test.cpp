/*
 * Checks that HandedKeys tells a new key press from one coming back, and that the script for the
 * page writes the count out in full.
 */
#include "window/handed_keys.hpp"

#include <gtest/gtest.h>

namespace zuvo::window {
namespace {

TEST(HandedKeys, CountsEachPressOnceThoughAnUnhandledOneComesBack) {
  HandedKeys keys;
  const KeyPress a{.time = 100, .keyval = 'a', .state = 0, .keycode = 38};
  const KeyPress b{.time = 112, .keyval = 'b', .state = 0, .keycode = 56};
  // Differs from a in its time alone.
  const KeyPress again{.time = 130, .keyval = 'a', .state = 0, .keycode = 38};
  EXPECT_TRUE(keys.count(a));
  EXPECT_TRUE(keys.count(b));
  EXPECT_FALSE(keys.count(a)) << "the page left a unhandled and the view hands it back";
  EXPECT_TRUE(keys.count(again)) << "the same key pressed again is another press";
  EXPECT_TRUE(keys.count(a)) << "a press comes back at most once";
  EXPECT_EQ(keys.handed(), 4u);
  keys.restart();
  EXPECT_EQ(keys.handed(), 0u);
  // The restart clears the total but not the memory of b, counted before it.
  EXPECT_FALSE(keys.count(b)) << "a press of the last page coming back after a load is not new";
  EXPECT_EQ(keys.handed(), 0u);
}

TEST(HandedKeys, TheScriptSetsTheCount) {
  EXPECT_EQ(handed_keys_script(0), "window.__ZUVO_KEYS_HANDED__=0;");
  // This count does not fit in 32 bits.
  EXPECT_EQ(handed_keys_script(12345678901), "window.__ZUVO_KEYS_HANDED__=12345678901;");
}

}  // namespace
}  // namespace zuvo::window
