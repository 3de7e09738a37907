#include "commands/areas.hpp"
#include "dictation/engine.hpp"
#include "dictation/other_program.hpp"
#include "dictation/pulse_microphone.hpp"
#include "dictation/settings.hpp"
#include "dictation/stt_key.hpp"
#include "dictation/user_files.hpp"
#include "state/app_state.hpp"

namespace zuvo::commands {

namespace {

using dictation::DictationTrigger;

// The engine is built by setup; a command that comes before it finds dictation unavailable.
dictation::DictationEngine* engine_of(CommandContext& ctx) { return ctx.state().dictation.get(); }

Reply dictation_start(CommandContext& ctx) {
  auto* engine = engine_of(ctx);
  auto start = engine ? engine->begin(DictationTrigger::Button) : dictation::DictationStart::Failed;
  return Reply::success(dictation::start_answer(start));
}

Reply dictation_stop(CommandContext& ctx) {
  auto* engine = engine_of(ctx);
  return Reply::success(engine && engine->finish());
}

Reply dictation_toggle(CommandContext& ctx) {
  auto* engine = engine_of(ctx);
  if (!engine) return Reply::success(dictation::start_answer(dictation::DictationStart::Failed));
  if (engine->toggle_finishes()) return Reply::success("stopped");
  return Reply::success(dictation::start_answer(engine->begin(DictationTrigger::Button)));
}

Reply dictation_cancel(CommandContext& ctx) {
  auto* engine = engine_of(ctx);
  return Reply::success(engine && engine->abort());
}

Reply dictation_chord(CommandContext& ctx) {
  bool down = ctx.arg<bool>("down");
  if (auto* engine = engine_of(ctx)) engine->chord(down);
  return Reply::success();
}

Reply dictation_microphones(CommandContext&) { return Reply::success(dictation::list_microphones()); }

Reply dictation_set_key(CommandContext& ctx) {
  auto key = ctx.optional_arg<std::string>("key");
  return reply(dictation::set_stt_key(key));
}

Reply dictation_dictionary(CommandContext& ctx) {
  auto path = TRY(dictation::ensure_dictionary(ctx.state().data_dir));
  return Reply::success(path.string());
}

Reply dictation_import_tazuli(CommandContext& ctx) {
  auto outcome = TRY(dictation::import_tazuli(ctx.state().data_dir));
  nlohmann::ordered_json json;
  json["key"] = outcome.key;
  json["words"] = outcome.words;
  return Reply::success(std::move(json));
}

std::string_view chord_word(HotkeyChord chord) {
  switch (chord) {
    case HotkeyChord::Off: return "off";
    case HotkeyChord::CtrlWin: return "ctrl+win";
    case HotkeyChord::CtrlShiftSpace: return "ctrl+shift+space";
    default: return "ctrl+shift+win";
  }
}

Reply dictation_info(CommandContext& ctx) {
  auto& state = ctx.state();
  auto* engine = state.dictation.get();
  nlohmann::ordered_json json;
  json["listening"] = engine && engine->listening();
  json["working"] = engine ? engine->working_count() : 0;
  json["take"] = engine ? engine->take_counter() : 0;
  json["hasKey"] = dictation::read_stt_key().has_value();
  json["tazuliHasKey"] = dictation::read_tazuli_settings("groq_api_key").has_value();
  json["tazuliRunning"] = dictation::tazuli_running();
  json["hotkey"] = chord_word(state.hotkey_chord.load());
  json["hotkeyAvailable"] = state.dictation_hotkey_available.load();
  json["dictionary"] = dictation::dictionary_path(state.data_dir).string();
  return Reply::success(std::move(json));
}

const Binding kDictationBindings[] = {
    {"dictation_cancel", dictation_cancel},
    {"dictation_chord", dictation_chord},
    {"dictation_dictionary", dictation_dictionary},
    {"dictation_import_tazuli", dictation_import_tazuli},
    {"dictation_info", dictation_info},
    {"dictation_microphones", dictation_microphones},
    {"dictation_set_key", dictation_set_key},
    {"dictation_start", dictation_start},
    {"dictation_stop", dictation_stop},
    {"dictation_toggle", dictation_toggle},
};

}  // namespace

std::span<const Binding> dictation_commands() { return kDictationBindings; }

}  // namespace zuvo::commands
