// The keys a Browser pane hands to the workbench instead of its page: a key is named by its
// physical position (its DOM code), its chord text is built from that name and the held
// modifiers, and it is handed over when the workbench listed that chord.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zuvo::browser {

// The chords the workbench takes back from the panes; exact, case-sensitive texts.
using AppKeyChords = std::set<std::string>;

// The DOM code of a key of the standard PC set by its scan code; none for keys that are never
// handed over (modifiers, locks, most of the keypad, F13 and above, system and media keys).
std::optional<std::string_view> key_dom_code(unsigned scan, bool extended);

// Whether `code` names one of the keys above. WebKitGTK already names the window's keys by their
// hardware keycode, so the panes meet DOM codes, not scan codes.
bool is_handed_key_code(std::string_view code);

// The key part of a chord for a DOM code ("KeyA" gives "a", "ArrowUp" gives "up"); none when the
// code has no chord name.
std::optional<std::string> chord_key_name(std::string_view code);

struct HeldModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// "ctrl+", "shift+" and "alt+" for the held modifiers, in that order, then the key name.
std::string key_chord(const HeldModifiers& held, std::string_view key_name);

// The chord a key press of `code` makes when it is one the workbench listed; none when the page
// keeps the key.
std::optional<std::string> handed_chord(const AppKeyChords& chords, std::string_view code, const HeldModifiers& held);

}  // namespace zuvo::browser
