/*
 * Starts the voice receiver and publishes its port and token in a discovery file, whose path is
 * kept in the state so that `voice_stop` can remove it. The file comes after the receiver because
 * the port is known only then.
 */
#include "app/voice_start.hpp"

#include <iostream>

#include "platform/random.hpp"
#include "state/app_state.hpp"
#include "voice/app_voice_sink.hpp"
#include "voice/voice_receiver.hpp"

namespace zuvo {

void voice_start(const AppPtr& app, AppState& state) {
  state.voice = std::make_shared<voice::VoiceHub>(platform::random_uuid_hex());
  auto receiver = voice::VoiceReceiver::start(state.voice, std::make_shared<voice::AppVoiceSink>(app));
  if (!receiver) {
    std::cerr << "the receiver of voice commands did not start: " << receiver.error() << '\n';
    return;
  }
  state.voice_receiver = std::move(*receiver);
  voice::clean_voice_folder(state.data_dir / "voice");
  auto written = voice::write_discovery_file(state.data_dir, state.voice_receiver->port(), state.voice->token());
  // The receiver keeps running without the file; no path is stored, so `voice_stop` has nothing to
  // remove.
  if (!written) {
    std::cerr << "the voice commands' discovery file was not written: " << written.error() << '\n';
    return;
  }
  std::lock_guard lock(state.voice_discovery.mutex);
  state.voice_discovery.path = std::move(*written);
}

void voice_stop(AppState& state) {
  std::optional<std::filesystem::path> path;
  {
    // Swapping empties the stored path under the lock, so a second call removes nothing and the
    // file is deleted with the lock released.
    std::lock_guard lock(state.voice_discovery.mutex);
    path.swap(state.voice_discovery.path);
  }
  std::error_code ignored;
  if (path) std::filesystem::remove(*path, ignored);
}

}  // namespace zuvo
