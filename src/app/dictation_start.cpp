#include "app/dictation_start.hpp"

#include <cstdlib>

#include "dictation/app_host.hpp"
#include "dictation/dictation_log.hpp"
#include "dictation/duck_worker.hpp"
#include "dictation/engine.hpp"
#include "dictation/hotkey.hpp"
#include "dictation/mic_worker.hpp"
#include "dictation/pulse_microphone.hpp"
#include "state/app_state.hpp"

namespace zuvo {

namespace {

std::optional<std::filesystem::path> test_recording() {
  const char* path = std::getenv("ZUVO_DICTATION_WAV");
  if (path && *path) return std::filesystem::path(path);
  return std::nullopt;
}

std::string start_line(const dictation::DictationSettings& settings) {
  return std::string("start: ZUVOFORGE " ZUVO_VERSION ", key ") + (settings.api_key ? "set" : "NOT set") +
         ", microphone " + (settings.microphone ? "\"" + *settings.microphone + "\"" : "the system's default") +
         ", language " + settings.language.value_or("auto");
}

}  // namespace

void dictation_start(const AppPtr& app, AppState& state) {
  auto log = std::make_shared<dictation::DictationLog>();
  auto microphone = std::make_shared<dictation::MicWorker>(dictation::pulse_capture_opener(log), test_recording(), log);
  auto ducker = std::make_shared<dictation::DuckWorker>(dictation::duck_journal_path(state.data_dir));
  state.dictation = dictation::DictationEngine::create({.microphone = microphone, .ducker = ducker, .log = log});
  log->open(state.data_dir);
  auto host = std::make_shared<dictation::AppDictationHost>(app, state.db, state.data_dir);
  log->write(start_line(host->settings()));
  state.dictation->set_host(host);
}

void dictation_hotkey_start(AppState& state) {
  if (!state.dictation) return;
  const char* no_hotkey = std::getenv("ZUVO_NO_HOTKEY");
  if (no_hotkey && *no_hotkey) {
    state.dictation->log().write("hotkey: off (ZUVO_NO_HOTKEY)");
    return;
  }
  state.dictation_hotkey = std::make_shared<dictation::DictationHotkey>(
      state.dictation, [&chord = state.hotkey_chord] { return chord.load(); });
  state.dictation_hotkey_available = state.dictation_hotkey->available();
}

void dictation_stop(AppState& state) {
  // No chord can begin a take once the exit cancelled it.
  state.dictation_hotkey.reset();
  if (state.dictation) state.dictation->shut_down();
}

}  // namespace zuvo
