/*
 * Runs captured float samples through prepare_take_audio and checks which of its outcomes comes
 * back: too short, silent, or a clip holding WAV bytes. The fixture opens a real log in a
 * temporary folder, so tests can compare both the returned variant and the line written for that
 * take. Resampling and WAV encoding are also called directly, which pins their exact numbers
 * without the length, silence and gain steps in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "dictation/dictation_log.hpp"
#include "dictation/take_audio.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

class TakeAudioTest : public ::testing::Test {
 protected:
  TakeAudioTest() { log_.open(data_.path()); }

  std::string last_line() {
    std::ifstream in(log_.path());
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // The text after the timestamp starts 6 characters on, the length of " UTC] ". A last line
    // without that mark gives an empty string.
    auto at = last.find(" UTC] ");
    return at == std::string::npos ? "" : last.substr(at + 6);
  }

  // Skips the 44-byte header and copies the rest as 16-bit samples, so the input must hold at
  // least 44 bytes.
  static std::vector<std::int16_t> samples_of(const std::string& wav) {
    std::vector<std::int16_t> out((wav.size() - 44) / 2);
    std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
    return out;
  }

  testing::TempFolder data_;
  DictationLog log_;
};

TEST_F(TakeAudioTest, LengthDecidesWhetherATakeIsSent) {
  struct Case {
    std::size_t count;
    std::uint32_t rate;
    bool clip;
    const char* line;
  };
  // The limit is 0.2 s inclusive: 3200 / 16000 passes, while 3199 / 16000 = 0.19994 s fails
  // although it prints as 0.20. Rate 0 counts as 8000 Hz, which puts the same limit at 1600
  // samples.
  for (const Case& c : {Case{3199, 16000, false, "take: 0.20s, too short"},
                        Case{3200, 16000, true, "take: 0.2s peak=0.5000"},
                        Case{1599, 0, false, "take: 0.20s, too short"},
                        Case{1600, 0, true, "take: 0.2s peak=0.5000"}}) {
    auto result = prepare_take_audio(CapturedAudio{std::vector<float>(c.count, 0.5F), c.rate}, log_);
    EXPECT_EQ(std::holds_alternative<Clip>(result), c.clip) << c.count;
    EXPECT_EQ(last_line(), c.line) << c.count;
  }
  EXPECT_TRUE(std::holds_alternative<TooShort>(prepare_take_audio(std::nullopt, log_)));
}

TEST_F(TakeAudioTest, ResamplesTo16kHzByLinearInterpolation) {
  EXPECT_EQ(resample_to_clip_rate(std::vector<float>(48000, 0.1F), 48000).size(), 16000u);
  EXPECT_EQ(resample_to_clip_rate(std::vector<float>(44100, 0.1F), 44100).size(), 16000u);
  // Under 8000 Hz counts as 8000 Hz: every input sample gives two.
  auto up = resample_to_clip_rate({0.0F, 1.0F, 0.0F}, 0);
  ASSERT_EQ(up.size(), 6u);
  // Output 1 lies at input position 1 * 8000 / 16000 = 0.5, halfway between 0.0 and 1.0.
  EXPECT_FLOAT_EQ(up[1], 0.5F);
  EXPECT_FLOAT_EQ(up[2], 1.0F);
  EXPECT_FLOAT_EQ(up[5], 0.0F);  // the last input sample stands in for the missing neighbour
}

TEST_F(TakeAudioTest, SilenceAndGainFollowThePeak) {
  struct Case {
    float peak;
    bool silent;
    float encoded_peak;  // of the loudest sample after the gain, as a fraction of 32767
  };
  // Quiet takes are raised, at most 40 times in these cases: 0.005 becomes 0.2 and 0.01 becomes
  // 0.4, but 0.1 stops at 0.9. Peaks of 0.5 and 0.8 stay as they are.
  for (const Case& c : {Case{0.0049F, true, 0}, Case{0.005F, false, 0.2F}, Case{0.01F, false, 0.4F},
                        Case{0.1F, false, 0.9F}, Case{0.5F, false, 0.5F}, Case{0.8F, false, 0.8F}}) {
    std::vector<float> samples(16000, 0.0F);
    samples[100] = c.peak;
    samples[200] = -c.peak / 2;
    auto result = prepare_take_audio(CapturedAudio{samples, 16000}, log_);
    if (c.silent) {
      EXPECT_TRUE(std::holds_alternative<Silent>(result)) << c.peak;
      EXPECT_EQ(last_line(), "take: 1.0s peak=0.0049 \u2014 SILENT (below 0.005), not sent");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Clip>(result)) << c.peak;
    auto encoded = samples_of(std::get<Clip>(result).wav);
    EXPECT_NEAR(encoded[100] / 32767.0, c.encoded_peak, 1e-3) << c.peak;
  }
}

TEST_F(TakeAudioTest, EncodesTheHeaderAndClampsEachSample) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::string wav = encode_clip_wav({1.0F, -1.0F, 0.5F, 2.0F, -3.0F, nan});
  ASSERT_EQ(wav.size(), 44u + 12u);
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 48, 0,   0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',
                                    ' ', 16,  0,   0,   0,  1,   0, 1, 0,   0x80, 0x3E, 0, 0, 0,   0x7D,
                                    0,   0,   2,   0,   16, 0,   'd', 'a', 't', 'a', 12,  0,   0,   0};
  EXPECT_EQ(std::memcmp(wav.data(), header, 44), 0);
  // 0.5 * 32767 = 16383.5 is cut to 16383. Values beyond 1 are clamped first, so -3.0 ends at
  // -32767, and NaN becomes 0.
  EXPECT_EQ(samples_of(wav), (std::vector<std::int16_t>{32767, -32767, 16383, 32767, -32767, 0}));
}

TEST_F(TakeAudioTest, AllNaNIsSilentAndNaNInsideALoudTakeIsZero) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  // 4000 samples last 0.25 s, so the take passes the length check and it is the peak that makes it
  // silent.
  EXPECT_TRUE(std::holds_alternative<Silent>(prepare_take_audio(CapturedAudio{std::vector<float>(4000, nan), 16000}, log_)));
  std::vector<float> loud(4000, 0.6F);
  loud[7] = nan;
  auto clip = prepare_take_audio(CapturedAudio{loud, 16000}, log_);
  ASSERT_TRUE(std::holds_alternative<Clip>(clip));
  EXPECT_EQ(samples_of(std::get<Clip>(clip).wav)[7], 0);
}

}  // namespace
}  // namespace zuvo::dictation
