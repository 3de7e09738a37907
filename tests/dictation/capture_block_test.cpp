/*
 * Feeds interleaved sample blocks to capture_block and checks what it leaves in a TakeBuffer: mono
 * samples added behind the earlier ones, and the peak of this block alone as the level. A separate
 * table checks how a device name is matched to the wanted one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dictation/capture_block.hpp"
#include "dictation/mic_worker.hpp"

namespace zuvo::dictation {
namespace {

TEST(CaptureBlock, MixesWholeFramesAndStoresTheBlockPeak) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> block;
    unsigned channels;
    std::vector<float> mono;
    float level;
  };
  // The level is the largest magnitude after mixing, not of the raw input: 1, -1, -1 over three
  // channels mix to -1/3, so the level is 1/3 although each input was at full scale.
  const Case cases[] = {
      {"stereo frames average in channel order", {0.5F, -0.5F, 0.5F, 0.25F}, 2, {0.0F, 0.375F}, 0.375F},
      {"a trailing partial frame is dropped", {0.2F, 0.4F, 0.9F}, 2, {0.3F}, 0.3F},
      {"no whole frame stores level 0", {0.9F}, 2, {}, 0.0F},
      {"zero channels count as one", {-0.75F, 0.5F}, 0, {-0.75F, 0.5F}, 0.75F},
      {"a NaN frame is kept but never the peak", {kNaN, 0.25F}, 1, {kNaN, 0.25F}, 0.25F},
      {"full scale both ways", {1.0F, -1.0F, -1.0F}, 3, {-1.0F / 3.0F}, 1.0F / 3.0F},
  };
  for (const auto& c : cases) {
    TakeBuffer buffer;
    // Starting from a high level and one old sample shows both effects: the level must be
    // overwritten, down to 0 when no whole frame came, and the samples must be appended.
    buffer.level = 0.9F;
    buffer.samples = {7.0F};
    capture_block(buffer, c.block, c.channels);
    ASSERT_EQ(buffer.samples.size(), c.mono.size() + 1) << c.what;
    EXPECT_EQ(buffer.samples[0], 7.0F) << c.what << ": earlier samples stay";
    for (std::size_t i = 0; i < c.mono.size(); ++i) {
      // NaN is unequal to itself, so it needs its own check.
      if (std::isnan(c.mono[i])) EXPECT_TRUE(std::isnan(buffer.samples[i + 1])) << c.what;
      else EXPECT_FLOAT_EQ(buffer.samples[i + 1], c.mono[i]) << c.what << " sample " << i;
    }
    EXPECT_FLOAT_EQ(buffer.level.load(), c.level) << c.what;
  }
}

TEST(CaptureBlock, DeviceNamesMatchByPrefixEitherWayAndCase) {
  struct Case {
    const char* device;
    const char* wanted;
    bool matches;
  };
  // Either name may be the prefix of the other; case and leading spaces count.
  for (const Case& c : {Case{"Headset Microphone", "Headset", true}, Case{"USB Microphone", "USB Microphone (2)", true},
                        Case{"Headset Microphone", "headset", false}, Case{"Microphone (USB)", "Headset", false},
                        Case{"Tone", "Tone", true}, Case{"Tone", " Tone", false}}) {
    EXPECT_EQ(device_name_matches(c.device, c.wanted), c.matches) << c.device << " / " << c.wanted;
  }
}

}  // namespace
}  // namespace zuvo::dictation
