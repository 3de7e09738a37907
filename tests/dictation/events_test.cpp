/*
 * Pins the exact JSON text of dictation events and microphone levels, key order and number format
 * included.
 */
#include <gtest/gtest.h>

#include <limits>

#include "dictation/events.hpp"

namespace zuvo::dictation {
namespace {

TEST(DictationEvents, KeysStandInOrderAndAbsentOnesAreLeftOut) {
  DictationEvent event{.take = 3,
                       .phase = DictationPhase::Failed,
                       .trigger = DictationTrigger::Hotkey,
                       .reason = DictationReason::NothingHeard,
                       .message = "Nothing was heard"};
  EXPECT_EQ(event.to_json().dump(),
            R"({"take":3,"phase":"failed","trigger":"hotkey","reason":"nothingHeard","message":"Nothing was heard"})");
  EXPECT_EQ((DictationEvent{.take = 1, .phase = DictationPhase::Done, .trigger = DictationTrigger::Button, .text = "Hi."})
                .to_json()
                .dump(),
            R"({"take":1,"phase":"done","trigger":"button","text":"Hi."})");
}

TEST(DictationEvents, LevelsAreRoundedToThreeDecimalsInDouble) {
  struct Case {
    float level;
    const char* payload;
  };
  // 0.4125F is just under 0.4125, so in double it gives 0.412, while multiplying by 1000 in float
  // would round up to 412.5 and give 0.413. 0.0005F is just above 0.0005 and gives 0.001. NaN and
  // infinity have no JSON number and become null.
  for (const Case& c : {Case{0.1F, "[4,0.1]"}, Case{0.4125F, "[4,0.412]"}, Case{0.0005F, "[4,0.001]"},
                        Case{1.0F, "[4,1.0]"}, Case{0.0F, "[4,0.0]"},
                        Case{std::numeric_limits<float>::quiet_NaN(), "[4,null]"},
                        Case{std::numeric_limits<float>::infinity(), "[4,null]"}}) {
    EXPECT_EQ(level_payload(4, c.level).dump(), c.payload) << c.level;
  }
}

}  // namespace
}  // namespace zuvo::dictation
