// Naming keys by position and matching them against the chords the workbench takes back.
#include <gtest/gtest.h>

#include "browser/app_keys.hpp"

namespace zuvo::browser {
namespace {

// A key is named by scan code and extended flag together: 0x52 is "Numpad0" without the flag and
// "Insert" with it. One half of such a pair can be nameless, as 0x47 is "Home" when extended and
// nothing otherwise.
TEST(AppKeys, ScanCodesNameTheirKeys) {
  struct Case {
    unsigned scan;
    bool extended;
    // nullopt when the key must get no name.
    std::optional<std::string_view> code;
  };
  const Case cases[] = {
      {0x01, false, "Escape"},      {0x02, false, "Digit1"},     {0x0A, false, "Digit9"},   {0x0B, false, "Digit0"},
      {0x10, false, "KeyQ"},        {0x19, false, "KeyP"},       {0x1E, false, "KeyA"},     {0x26, false, "KeyL"},
      {0x2C, false, "KeyZ"},        {0x32, false, "KeyM"},       {0x29, false, "Backquote"}, {0x2B, false, "Backslash"},
      {0x39, false, "Space"},       {0x3B, false, "F1"},         {0x44, false, "F10"},      {0x57, false, "F11"},
      {0x58, false, "F12"},         {0x4A, false, "NumpadSubtract"}, {0x4E, false, "NumpadAdd"}, {0x52, false, "Numpad0"},
      // The extended flag tells keys of one scan code apart.
      {0x1C, false, "Enter"},       {0x1C, true, "NumpadEnter"}, {0x52, true, "Insert"},    {0x53, true, "Delete"},
      {0x48, true, "ArrowUp"},      {0x4B, true, "ArrowLeft"},   {0x4D, true, "ArrowRight"}, {0x50, true, "ArrowDown"},
      {0x47, true, "Home"},         {0x4F, true, "End"},         {0x49, true, "PageUp"},    {0x51, true, "PageDown"},
      // Never handed over: modifiers, locks, the rest of the keypad, the extra international key.
      {0x1D, false, std::nullopt},  {0x2A, false, std::nullopt}, {0x38, false, std::nullopt}, {0x3A, false, std::nullopt},
      {0x45, false, std::nullopt},  {0x46, false, std::nullopt}, {0x4C, false, std::nullopt}, {0x47, false, std::nullopt},
      {0x53, false, std::nullopt},  {0x37, false, std::nullopt}, {0x35, true, std::nullopt},  {0x56, false, std::nullopt},
      {0x5B, true, std::nullopt},   {0x5D, true, std::nullopt},  {0x64, false, std::nullopt}, {0x01, true, std::nullopt},
  };
  // std::hex prints the failing scan code in the notation of the table above.
  for (const auto& c : cases) EXPECT_EQ(key_dom_code(c.scan, c.extended), c.code) << std::hex << c.scan << " " << c.extended;
}

// Sweeps all 256 one-byte scan codes with both flag values, so a key added to the scan table
// without a matching chord name fails here, even if no case list mentions it.
TEST(AppKeys, EveryTableCodeHasAChordName) {
  for (unsigned scan = 0; scan < 0x100; ++scan) {
    for (bool extended : {false, true}) {
      auto code = key_dom_code(scan, extended);
      // Most combinations have no name; only the named ones must be known to the other two
      // functions.
      if (!code) continue;
      EXPECT_TRUE(is_handed_key_code(*code)) << *code;
      EXPECT_TRUE(chord_key_name(*code).has_value()) << *code;
    }
  }
}

// Chord names are not one to one with codes: "Enter" and "NumpadEnter" both give "enter", while
// "NumpadAdd" keeps a name of its own. "F123" and "Fx" show that a leading F is not enough to make
// a function key.
TEST(AppKeys, ChordNamesOfCodes) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"KeyA", "a"},           {"KeyZ", "z"},          {"Digit1", "1"},        {"F5", "f5"},
      {"F12", "f12"},          {"Backquote", "`"},     {"Backslash", "\\"},    {"Equal", "="},
      {"Space", "space"},      {"Enter", "enter"},     {"NumpadEnter", "enter"}, {"ArrowLeft", "left"},
      {"PageDown", "pagedown"}, {"NumpadAdd", "numpad_add"}, {"Numpad0", "numpad0"},
      {"F123", std::nullopt},  {"Fx", std::nullopt},   {"Numpad5", std::nullopt}, {"ShiftLeft", std::nullopt},
      {"CapsLock", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(chord_key_name(code), name) << code;
}

TEST(AppKeys, PressesMatchOnlyTheExactChordText) {
  // "shift+ctrl+k" and "ctrl+Q" are listed in spellings that a press never produces, so the KeyK
  // and KeyQ rows below must find no match.
  const AppKeyChords listed = {"ctrl+shift+p", "enter", "alt+f4", "f10", "ctrl+=", "shift+ctrl+k", "ctrl+Q", "ctrl+numpad_add"};
  struct Case {
    std::string_view code;
    HeldModifiers held;
    std::optional<std::string> chord;
  };
  // KeyP with ctrl and shift becomes "ctrl+shift+p", which is listed. With ctrl alone, or with alt
  // held as well, the text differs and nothing matches, so a missing or an additional modifier
  // both count.
  const Case cases[] = {
      {"KeyP", {.ctrl = true, .shift = true}, "ctrl+shift+p"},
      {"KeyP", {.ctrl = true}, std::nullopt},
      {"KeyP", {.ctrl = true, .shift = true, .alt = true}, std::nullopt},
      {"Enter", {}, "enter"},
      {"NumpadEnter", {}, "enter"},
      {"F4", {.alt = true}, "alt+f4"},
      {"F10", {}, "f10"},
      {"Equal", {.ctrl = true}, "ctrl+="},
      {"NumpadAdd", {.ctrl = true}, "ctrl+numpad_add"},
      // Another order of the modifiers or an upper-case letter in the list never matches.
      {"KeyK", {.ctrl = true, .shift = true}, std::nullopt},
      {"KeyQ", {.ctrl = true}, std::nullopt},
      // Keys outside the table are the page's, whatever the list holds.
      {"Numpad5", {}, std::nullopt},
      {"CapsLock", {}, std::nullopt},
      {"MetaLeft", {}, std::nullopt},
      {"F13", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(handed_chord(listed, c.code, c.held), c.chord) << c.code;
  // Being listed is not enough: F13 has no place among the handed keys, so its press stays with
  // the page even though "f13" is in the list.
  EXPECT_EQ(handed_chord({"f13", "numpad5"}, "F13", {}), std::nullopt);
  // With an empty list, even a chord that matched above is not handed over.
  EXPECT_EQ(handed_chord({}, "KeyP", {.ctrl = true, .shift = true}), std::nullopt);
}

}  // namespace
}  // namespace zuvo::browser
