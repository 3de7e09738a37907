// The sound server's capture sources as a user would pick them: by description, monitors of
// playback devices left out.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace zuvo::platform {

class PulseConnection;

struct AudioSource {
  std::string name;         // the server's name, which a capture stream connects to
  std::string description;  // what the user sees and picks
  std::uint32_t sample_rate = 0;
  std::uint8_t channels = 0;
};

// Every source that is not the monitor of a sink, in the server's order.
std::expected<std::vector<AudioSource>, std::string> list_input_sources(PulseConnection& connection);

// The server's default source name; empty when it has none.
std::expected<std::string, std::string> default_source_name(PulseConnection& connection);

// The descriptions of list_input_sources, sorted by bytes, each once; no server gives none.
std::vector<std::string> input_source_descriptions();

}  // namespace zuvo::platform
