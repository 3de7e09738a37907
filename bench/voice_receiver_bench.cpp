// Requests per second through the voice receiver, with a stand-in front end that answers each
// utterance at once, against a bare handler on the same loopback helpers (a thread per connection,
// no checks, a fixed answer): what the checks, the gate and the hand-over to the front end cost.
// Run: scripts/build bench voice_receiver_bench && build/bench/voice_receiver_bench
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "loopback_call.hpp"
#include "voice/voice_receiver.hpp"

namespace {

using namespace zuvo;

const std::string kToken(32, 'a');
constexpr std::string_view kAnswer = R"({"handled":true,"said":"New terminal"})";

// The front end deciding at once, on the thread that announced the utterance.
class AnsweringFrontEnd final : public voice::VoiceSink {
 public:
  explicit AnsweringFrontEnd(voice::VoiceHub& hub) : hub_(hub) {}
  bool emit_voice_utterance(const nlohmann::ordered_json& utterance) override {
    return hub_.reply(utterance["id"].get<std::uint64_t>(), {true, "New terminal"});
  }

 private:
  voice::VoiceHub& hub_;
};

std::string request_for(std::uint16_t port) {
  std::string body = R"({"text":"new terminal","source":"bench"})";
  return fmt::format("POST /voice HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                     "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                     port, kToken, body.size(), body);
}

void BM_Voice_BareHandler(benchmark::State& state) {
  bench::BareServer server{std::string(kAnswer)};
  auto request = request_for(server.port());
  for (auto _ : state) {
    if (!bench::loopback_call(server.port(), request, kAnswer)) state.SkipWithError("a request failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Voice_Receiver(benchmark::State& state) {
  auto hub = std::make_shared<voice::VoiceHub>(kToken);
  auto receiver = voice::VoiceReceiver::start(hub, std::make_shared<AnsweringFrontEnd>(*hub)).value();
  auto request = request_for(receiver->port());
  for (auto _ : state) {
    if (!bench::loopback_call(receiver->port(), request, kAnswer)) state.SkipWithError("a request failed");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Voice_BareHandler)->UseRealTime();
BENCHMARK(BM_Voice_Receiver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
