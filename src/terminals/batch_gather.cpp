/*
 * Judges output light or heavy from the bytes sent in the current window.
 */
#include "terminals/batch_gather.hpp"

namespace zuvo::terminals {

bool OutputPace::light(BatchClock::time_point now, std::size_t pending) const {
  // 1500 bytes sent plus 600 pending make 2100: no longer light.
  const bool current = window_start_ && now - *window_start_ < kBatchWindow;
  return (current ? bytes_ : 0) + pending < kLightOutput;
}

void OutputPace::sent(BatchClock::time_point now, std::size_t bytes) {
  if (!window_start_ || now - *window_start_ >= kBatchWindow) {
    window_start_ = now;
    bytes_ = 0;
  }
  bytes_ += bytes;
}

}  // namespace zuvo::terminals
