/*
 * Maps the setting's text to a chord by exact comparison, so another spelling such as "Ctrl+Win"
 * falls through to CtrlShiftWin.
 */
#include "runtime/hotkey_chord.hpp"

namespace zuvo {

HotkeyChord hotkey_chord_from_setting(const nlohmann::json* value) {
  if (value && value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text == "off") return HotkeyChord::Off;
    if (text == "ctrl+win") return HotkeyChord::CtrlWin;
    if (text == "ctrl+shift+space") return HotkeyChord::CtrlShiftSpace;
  }
  return HotkeyChord::CtrlShiftWin;
}

}  // namespace zuvo
