// Playback streams of the sound server (its sink inputs, on every sink) and their volumes, for
// lowering other programs' audio and giving it back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::platform {

class PulseConnection;

struct PlaybackStream {
  std::uint32_t index = 0;
  // The playing program's process id as it declares it; none when it does not.
  std::optional<pid_t> process_id;
  // The raw volume of each channel (0 = muted, 65536 = the stream's full volume).
  std::vector<std::uint32_t> volume;
};

std::expected<std::vector<PlaybackStream>, std::string> list_playback_streams(PulseConnection& connection);

// Sets every channel's raw volume of stream `index`; false when the server refused (the stream is
// gone) or did not answer.
bool set_playback_volume(PulseConnection& connection, std::uint32_t index, const std::vector<std::uint32_t>& volume);

// `volume` with each channel's amplitude times `factor`, in the linear domain the ear hears.
std::vector<std::uint32_t> scale_volume(const std::vector<std::uint32_t>& volume, double factor);

}  // namespace zuvo::platform
