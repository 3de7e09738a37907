#include "dictation/capture_block.hpp"

#include <cmath>

#include "dictation/mic_worker.hpp"

namespace zuvo::dictation {

void capture_block(TakeBuffer& buffer, std::span<const float> samples, unsigned channels) {
  if (channels == 0) channels = 1;
  std::size_t frames = samples.size() / channels;
  float peak = 0.0F;
  {
    std::lock_guard lock(buffer.mutex);
    for (std::size_t frame = 0; frame < frames; ++frame) {
      float sum = 0.0F;
      for (unsigned channel = 0; channel < channels; ++channel) sum += samples[frame * channels + channel];
      float mono = sum / static_cast<float>(channels);
      buffer.samples.push_back(mono);
      // A NaN compares false and so never becomes the peak.
      if (std::fabs(mono) > peak) peak = std::fabs(mono);
    }
  }
  buffer.level = peak;
}

bool device_name_matches(std::string_view device, std::string_view wanted) {
  return device.starts_with(wanted) || wanted.starts_with(device);
}

}  // namespace zuvo::dictation
