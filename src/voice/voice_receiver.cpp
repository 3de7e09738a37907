#include "voice/voice_receiver.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/text.hpp"
#include "platform/private_file.hpp"
#include "voice/voice_offer_body.hpp"
#include "voice/voice_respond.hpp"

namespace zuvo::voice {

namespace {

// The checks in their order; the first that fails answers.
void serve(loopback::LoopbackRequest& request, VoiceHub& hub, VoiceSink& sink) {
  const auto& head = request.head();
  auto& socket = request.socket();
  if (head.target != "/voice") return voice_respond(socket, "404 Not Found");
  if (head.method != "POST") return voice_respond(socket, "405 Method Not Allowed");
  auto token = request.caller_token();
  if (!token) {
    if (token.error().status) voice_respond(socket, *token.error().status);
    return;
  }
  auto length = request.body_length(kVoiceBodyMax);
  if (!length) return voice_respond(socket, *length.error().status);
  auto body = request.read_body(*length);
  if (!body) return;
  auto offer = parse_offer(*body);
  if (!offer) return voice_respond(socket, "400 Bad Request");
  VoiceReply reply = hub.offer(sink, offer->text, std::move(offer->source));
  voice_respond(socket, "200 OK", answer_body(reply));
}

// A decimal process id that fits 32 bits, with at most one leading "+".
std::optional<std::uint32_t> pid_of(std::string_view stem) {
  if (stem.starts_with('+')) stem.remove_prefix(1);
  if (stem.empty() || stem.front() == '+' || stem.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), value);
  if (error != std::errc() || end != stem.data() + stem.size()) return std::nullopt;
  return value;
}

bool process_exists(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::expected<std::unique_ptr<VoiceReceiver>, std::string> VoiceReceiver::start(std::shared_ptr<VoiceHub> hub,
                                                                                 std::shared_ptr<VoiceSink> sink) {
  loopback::LoopbackPostServerOptions options;
  // Sixteen places: when silent connections hold them all, the oldest silent one makes room.
  options.listener.gate = {kVoiceConnections, kVoiceConnections, kVoiceConnections};
  options.listener.gate_patience = loopback::kOwnAcceptGatePatience;
  options.listener.accept_thread_name = "zuvo-voice";
  options.listener.connection_thread_name = "zuvo-voice-req";
  options.header_bytes = kVoiceHeadMax;
  auto server = loopback::LoopbackPostServer::start(
      options, [hub](std::string_view token) { return secret_equal(token, hub->token()); },
      [hub, sink](loopback::LoopbackRequest& request) { serve(request, *hub, *sink); });
  if (!server) return std::unexpected(server.error());
  return std::unique_ptr<VoiceReceiver>(new VoiceReceiver(std::move(*server)));
}

void clean_voice_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  auto own = static_cast<std::uint32_t>(::getpid());
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    if (name.size() < 5) continue;
    std::error_code ignored;
    if (name.ends_with(".json.tmp")) {
      std::filesystem::remove(entry.path(), ignored);
    } else if (name.ends_with(".json")) {
      auto pid = pid_of(std::string_view(name).substr(0, name.size() - 5));
      if (pid && *pid != own && !process_exists(*pid)) std::filesystem::remove(entry.path(), ignored);
    }
  }
}

std::expected<std::filesystem::path, std::string> write_discovery_file(const std::filesystem::path& data_folder,
                                                                       std::uint16_t port, const std::string& token) {
  auto folder = data_folder / "voice";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  // The file holds the bearer token: the folder is the user's alone.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, error);
  if (error) return std::unexpected(error.message());
  nlohmann::ordered_json record;
  record["app"] = "ZUVOFORGE";
  record["version"] = ZUVO_VERSION;
  record["pid"] = static_cast<std::uint32_t>(::getpid());
  record["port"] = port;
  record["token"] = token;
  record["path"] = "/voice";
  std::string text = record.dump(2);
  auto final_path = folder / (std::to_string(::getpid()) + ".json");
  if (auto written = platform::replace_private_file(final_path, text); !written) return std::unexpected(written.error());
  return final_path;
}

}  // namespace zuvo::voice
