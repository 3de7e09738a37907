// The dictation hotkey chord as the user setting `voice.dictation.hotkey` chooses it. The live
// chord is one byte in AppState, written and read without a lock.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace zuvo {

enum class HotkeyChord : std::uint8_t { Off = 0, CtrlWin = 1, CtrlShiftSpace = 2, CtrlShiftWin = 3 };

inline constexpr const char* kHotkeySettingKey = "voice.dictation.hotkey";

// "off", "ctrl+win" and "ctrl+shift+space" pick their chord; anything else, a value that is not
// text, or no value (nullptr) gives CtrlShiftWin.
HotkeyChord hotkey_chord_from_setting(const nlohmann::json* value);

}  // namespace zuvo
