/*
 * Turns captured samples into WAV bytes, or into the reason there is nothing to send.
 * prepare_take_audio checks the length on the captured samples, resamples, measures the peak on
 * the result, and only then raises quiet speech and encodes it. The silence check must stay ahead
 * of the gain, which divides by the peak.
 */
#include "dictation/take_audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "dictation/dictation_log.hpp"

namespace zuvo::dictation {

namespace {

// The floor also keeps a rate of 0 from becoming a division by zero.
std::uint32_t effective_rate(std::uint32_t sample_rate) { return std::max<std::uint32_t>(sample_rate, 8000); }

float peak_of(const std::vector<float>& samples) {
  float peak = 0.0F;
  for (float sample : samples) {
    float magnitude = std::fabs(sample);
    if (magnitude > peak) peak = magnitude;  // NaN compares false and never wins
  }
  return peak;
}

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}
void put_u16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

std::vector<float> resample_to_clip_rate(const std::vector<float>& samples, std::uint32_t sample_rate) {
  if (sample_rate == kClipRate || samples.empty()) return samples;
  double ratio = static_cast<double>(kClipRate) / effective_rate(sample_rate);
  // Three samples at 8000 Hz give ratio 2 and six outputs. Output 1 sits at position 0.5, halfway
  // between samples 0 and 1; output 5 sits at 2.5, where i1 is held at the last index, so sample 2
  // is repeated.
  auto count = static_cast<std::size_t>(std::floor(static_cast<double>(samples.size()) * ratio));
  std::size_t last = samples.size() - 1;
  std::vector<float> out;
  out.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    double position = static_cast<double>(j) / ratio;
    std::size_t i0 = std::min(static_cast<std::size_t>(std::floor(position)), last);
    std::size_t i1 = std::min(i0 + 1, last);
    auto t = static_cast<float>(position - static_cast<double>(i0));
    out.push_back((1.0F - t) * samples[i0] + t * samples[i1]);
  }
  return out;
}

std::string encode_clip_wav(const std::vector<float>& samples_16k) {
  auto data_size = static_cast<std::uint32_t>(samples_16k.size() * 2);
  std::string wav;
  wav.reserve(44 + data_size);
  wav += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  put_u32(wav, 36 + data_size);
  wav += "WAVEfmt ";
  put_u32(wav, 16);
  put_u16(wav, 1);
  put_u16(wav, 1);
  put_u32(wav, kClipRate);
  put_u32(wav, kClipRate * 2);
  put_u16(wav, 2);
  put_u16(wav, 16);
  wav += "data";
  put_u32(wav, data_size);
  for (float sample : samples_16k) {
    // Clamping does not remove NaN, and converting NaN to an integer is undefined, so it becomes
    // 0. A sample of 0.5 becomes 16383 and -1 becomes -32767.
    auto value = std::isnan(sample) ? std::int16_t{0}
                                    : static_cast<std::int16_t>(std::clamp(sample, -1.0F, 1.0F) * 32767.0F);
    put_u16(wav, static_cast<std::uint16_t>(value));
  }
  return wav;
}

TakeAudio prepare_take_audio(std::optional<CapturedAudio> captured, DictationLog& log) {
  if (!captured || captured->samples.empty()) return TooShort{};
  double seconds =
      static_cast<double>(captured->samples.size()) / static_cast<double>(effective_rate(captured->sample_rate));
  if (seconds < kMinTakeSeconds) {
    log.write(fmt::format("take: {:.2f}s, too short", seconds));
    return TooShort{};
  }
  std::vector<float> samples = resample_to_clip_rate(captured->samples, captured->sample_rate);
  float peak = peak_of(samples);
  if (peak < kSilencePeak) {
    log.write(fmt::format("take: {:.1f}s peak={:.4f} \u2014 SILENT (below 0.005), not sent", seconds, peak));
    return Silent{};
  }
  // Logged before the gain, so the line shows the level as recorded.
  log.write(fmt::format("take: {:.1f}s peak={:.4f}", seconds, peak));
  if (peak < 0.5F) {
    // A peak of 0.1 gets gain 9 and reaches 0.9; a peak of 0.01 would need 90, is held to 40 and
    // reaches 0.4. The result never exceeds 0.9, so the gain cannot cause clipping.
    float gain = std::min(0.9F / peak, 40.0F);
    for (float& sample : samples) sample *= gain;
  }
  return Clip{encode_clip_wav(samples)};
}

}  // namespace zuvo::dictation
