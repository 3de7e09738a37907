// One captured block into the take: whole frames mixed down to mono and appended, and the block's
// peak stored as the microphone's level.
#pragma once

#include <span>
#include <string_view>

namespace zuvo::dictation {

struct TakeBuffer;

// Interleaved float frames of `channels` samples (0 counts as 1); a trailing partial frame is
// dropped. Each frame's mono value is the sum of its samples in channel order over the count; the
// level becomes the largest absolute mono value, which a NaN never is.
void capture_block(TakeBuffer& buffer, std::span<const float> samples, unsigned channels);

// True when a device called `device` is the one the user asked for as `wanted`: equal, or one
// begins with the other, byte for byte.
bool device_name_matches(std::string_view device, std::string_view wanted);

}  // namespace zuvo::dictation
