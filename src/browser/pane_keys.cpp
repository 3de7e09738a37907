// The keyboard of a pane: which pane's page holds it, and the presses the workbench takes back
// from the page (its own shortcuts), told to it as "key" events instead of reaching the page.
#include "browser/browser_core.hpp"

namespace zuvo::browser {

namespace {

// Modifier bits as DevTools numbers them: Alt 1, Ctrl 2, Meta 4, Shift 8. Meta has no chord prefix.
HeldModifiers held_of(const nlohmann::json& event) {
  const int bits = event.value("modifiers", 0);
  return {.ctrl = (bits & 2) != 0, .shift = (bits & 8) != 0, .alt = (bits & 1) != 0};
}

}  // namespace

bool Core::hand_key(Pane& pane, const nlohmann::json& event) {
  // Only presses are taken; a release goes on to the page, where one without its press does nothing.
  if (event.value("action", std::string()) != "down") return false;
  const std::string code = event.value("code", std::string());
  const HeldModifiers held = held_of(event);
  if (!handed_chord(chords, code, held)) return false;
  // A held chord repeats: the workbench acts once, the repeats are kept from the page all the same.
  if (!event.value("repeat", false)) {
    emit_browser(pane.id, "key", {{"code", code}, {"ctrl", held.ctrl}, {"shift", held.shift}, {"alt", held.alt}});
  }
  return true;
}

void Core::move_focus(Pane* to) {
  for (auto& [id, record] : panes) {
    const bool now = &record == to;
    if (record.focused == now) continue;
    record.focused = now;
    emit_browser(id, "focus", {{"focused", now}});
  }
}

}  // namespace zuvo::browser
