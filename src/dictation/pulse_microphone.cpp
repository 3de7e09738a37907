/*
 * Opens a take's capture stream on the sound server. The opener picks a source over a connection
 * used for the choice alone, logs it, then starts a capture whose callbacks feed the take buffer
 * and the log. The resulting PulseStream is what MicWorker holds and destroys to end the capture.
 */
#include "dictation/pulse_microphone.hpp"

#include <algorithm>

#include "dictation/capture_block.hpp"
#include "dictation/dictation_log.hpp"
#include "platform/pulse_capture.hpp"
#include "platform/pulse_connection.hpp"

namespace zuvo::dictation {

namespace {

class PulseStream final : public CaptureStream {
 public:
  explicit PulseStream(std::unique_ptr<platform::PulseCapture> capture) : capture_(std::move(capture)) {}
  std::uint32_t sample_rate() const override { return capture_->sample_rate(); }

 private:
  std::unique_ptr<platform::PulseCapture> capture_;
};

// The source to open and the words that tell the log how it was chosen, empty when the requested
// device was found.
struct ChosenSource {
  platform::AudioSource source;
  std::string suffix;
};

// Tries the requested description first and falls back to the server's default source. Errors are
// returned as text for the worker's "did NOT open" line.
std::expected<ChosenSource, std::string> choose_source(const std::optional<std::string>& device) {
  auto connection = platform::PulseConnection::connect("ZUVOFORGE");
  if (!connection) return std::unexpected("no microphone (" + connection.error() + ")");
  auto sources = platform::list_input_sources(**connection);
  // A failed listing is not reported here; the check after the default's name is read turns it
  // into "no microphone".
  if (device && sources) {
    auto found = std::find_if(sources->begin(), sources->end(),
                              [&](const auto& source) { return device_name_matches(source.description, *device); });
    // The source is copied out, since the list ends with this function.
    if (found != sources->end()) return ChosenSource{*found, ""};
  }
  auto default_name = platform::default_source_name(**connection);
  if (!default_name || default_name->empty() || !sources) return std::unexpected(std::string("no microphone"));
  auto found = std::find_if(sources->begin(), sources->end(),
                            [&](const auto& source) { return source.name == *default_name; });
  // A monitor of a playback device is no microphone, even as the server's default.
  if (found == sources->end()) return std::unexpected(std::string("no microphone"));
  // With "Desk" requested but absent, the log reads that "Desk" was not found and the default is
  // used; with no request it names just the default.
  std::string suffix = device ? " (\"" + *device + "\" was not found: the system's default instead)"
                              : " (the system's default)";
  return ChosenSource{*found, std::move(suffix)};
}

}  // namespace

CaptureOpener pulse_capture_opener(std::shared_ptr<DictationLog> log) {
  // The log is captured by value, so the opener shares ownership and can be called after this
  // function has returned.
  return [log](const std::optional<std::string>& device,
               const std::shared_ptr<TakeBuffer>& buffer) -> std::expected<std::unique_ptr<CaptureStream>, std::string> {
    auto chosen = choose_source(device);
    if (!chosen) return std::unexpected(chosen.error());
    const auto& source = chosen->source;
    std::string name = source.description.empty() ? "?" : source.description;
    log->write("mic: opened \"" + name + "\"" + chosen->suffix + ", " + std::to_string(source.sample_rate) + " Hz, " +
               std::to_string(source.channels) + " ch, F32");
    // Both callbacks hold shared pointers, which keep the buffer and the log alive for as long as
    // the capture keeps the callbacks.
    platform::CaptureCallbacks callbacks{
        .on_block = [buffer](std::span<const float> samples,
                             unsigned channels) { capture_block(*buffer, samples, channels); },
        .on_error = [log](const std::string& error) { log->write("mic: stream error: " + error); }};
    auto capture = platform::PulseCapture::open(source, std::move(callbacks));
    if (!capture) return std::unexpected(capture.error());
    return std::make_unique<PulseStream>(std::move(*capture));
  };
}

std::vector<std::string> list_microphones() { return platform::input_source_descriptions(); }

}  // namespace zuvo::dictation
