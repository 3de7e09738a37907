// The receiver of voice commands: POST /voice on 127.0.0.1 with the launch's bearer token, a
// handler on the shared loopback server, found by clients through the discovery file
// voice/<pid>.json (the folder 0700, the file 0600: it holds the token).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/loopback_post_server.hpp"
#include "voice/voice_hub.hpp"

namespace zuvo::voice {

inline constexpr std::size_t kVoiceBodyMax = 65'536;
inline constexpr std::size_t kVoiceHeadMax = 16'384;
inline constexpr std::size_t kVoiceConnections = 16;

class VoiceReceiver {
 public:
  static std::expected<std::unique_ptr<VoiceReceiver>, std::string> start(std::shared_ptr<VoiceHub> hub,
                                                                          std::shared_ptr<VoiceSink> sink);
  std::uint16_t port() const { return server_->port(); }

 private:
  explicit VoiceReceiver(std::unique_ptr<loopback::LoopbackPostServer> server) : server_(std::move(server)) {}
  std::unique_ptr<loopback::LoopbackPostServer> server_;
};

// Removes what earlier runs left in the voice folder: temporary files, and discovery files of
// processes that no longer run. Everything else stays.
void clean_voice_folder(const std::filesystem::path& folder);

// Writes voice/<pid>.json through a temporary file; the path, or the system's text.
std::expected<std::filesystem::path, std::string> write_discovery_file(const std::filesystem::path& data_folder,
                                                                       std::uint16_t port, const std::string& token);

}  // namespace zuvo::voice
