// Reads a RIFF WAVE file (the test recording that stands in for the microphone) as mono float
// samples: PCM 8/16/24/32-bit (24 in 3 or 4 bytes) and 32-bit float, any rate and channel count.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "dictation/take_audio.hpp"

namespace zuvo::dictation {

// The file's bytes decoded; the error text names what is wrong with them.
std::expected<CapturedAudio, std::string> decode_wav_mono(std::string_view bytes);

std::expected<CapturedAudio, std::string> read_wav_mono(const std::filesystem::path& path);

}  // namespace zuvo::dictation
