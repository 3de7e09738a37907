#include "dictation/app_host.hpp"

#include "dictation/other_program.hpp"

namespace zuvo::dictation {

DictationSettings AppDictationHost::settings() { return read_dictation_settings(*database_, data_folder_); }

void AppDictationHost::emit_event(const DictationEvent& event) {
  if (auto app = app_.lock()) app->emit("dictation", event.to_json());
}

void AppDictationHost::emit_level(std::uint64_t take, float level) {
  if (auto app = app_.lock()) app->emit("dictation-level", level_payload(take, level));
}

bool AppDictationHost::other_program_running() { return tazuli_running(); }

}  // namespace zuvo::dictation
