// A take's captured samples made into the clip the speech-to-text request sends: a 16 kHz mono
// 16-bit WAV in memory, or the reason none is sent (too short, silent, no audio).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zuvo::dictation {

class DictationLog;

// Mono samples, nominally -1..1, at the rate they were captured.
struct CapturedAudio {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
};

struct Clip {
  std::string wav;
};
struct TooShort {};
struct Silent {};
struct NoAudio {};
using TakeAudio = std::variant<Clip, TooShort, Silent, NoAudio>;

inline constexpr std::uint32_t kClipRate = 16000;
inline constexpr double kMinTakeSeconds = 0.2;
inline constexpr float kSilencePeak = 0.005F;

// Linear interpolation to 16 kHz; rates under 8000 Hz (0 included) count as 8000 Hz.
std::vector<float> resample_to_clip_rate(const std::vector<float>& samples, std::uint32_t sample_rate);

// The 44-byte header and the samples, each clamped to -1..1, scaled by 32767 and cut toward zero.
std::string encode_clip_wav(const std::vector<float>& samples_16k);

// The checks, gain and encoding of a take, with the take's log line; nothing captured is TooShort.
TakeAudio prepare_take_audio(std::optional<CapturedAudio> captured, DictationLog& log);

}  // namespace zuvo::dictation
