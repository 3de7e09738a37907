/*
 * Turns key positions into DOM codes, DOM codes into chord names, and a key press with its
 * modifiers into a chord text that is looked up in the workbench's list. Two constant tables hold
 * the data, and the functions keep no state. The scan-code table has two uses: it translates scan
 * codes, and its code column is the list of keys that may be handed over at all. A press has to
 * pass that list, have a chord name and match a listed chord before it leaves the page.
 */
#include "browser/app_keys.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace zuvo::browser {

namespace {

struct ScanKey {
  bool extended;
  unsigned scan;
  std::string_view code;
};

// The extended flag is part of the identity, because scan codes repeat: 0x1C is Enter or,
// extended, NumpadEnter, and 0x52 is Numpad0 or Insert. A key added here also needs a chord name
// below, by prefix or by table, or it is never handed over.
constexpr ScanKey kScanKeys[] = {
    {false, 0x01, "Escape"},       {false, 0x02, "Digit1"},       {false, 0x03, "Digit2"},       {false, 0x04, "Digit3"},
    {false, 0x05, "Digit4"},       {false, 0x06, "Digit5"},       {false, 0x07, "Digit6"},       {false, 0x08, "Digit7"},
    {false, 0x09, "Digit8"},       {false, 0x0A, "Digit9"},       {false, 0x0B, "Digit0"},       {false, 0x0C, "Minus"},
    {false, 0x0D, "Equal"},        {false, 0x0E, "Backspace"},    {false, 0x0F, "Tab"},          {false, 0x10, "KeyQ"},
    {false, 0x11, "KeyW"},         {false, 0x12, "KeyE"},         {false, 0x13, "KeyR"},         {false, 0x14, "KeyT"},
    {false, 0x15, "KeyY"},         {false, 0x16, "KeyU"},         {false, 0x17, "KeyI"},         {false, 0x18, "KeyO"},
    {false, 0x19, "KeyP"},         {false, 0x1A, "BracketLeft"},  {false, 0x1B, "BracketRight"}, {false, 0x1C, "Enter"},
    {false, 0x1E, "KeyA"},         {false, 0x1F, "KeyS"},         {false, 0x20, "KeyD"},         {false, 0x21, "KeyF"},
    {false, 0x22, "KeyG"},         {false, 0x23, "KeyH"},         {false, 0x24, "KeyJ"},         {false, 0x25, "KeyK"},
    {false, 0x26, "KeyL"},         {false, 0x27, "Semicolon"},    {false, 0x28, "Quote"},        {false, 0x29, "Backquote"},
    {false, 0x2B, "Backslash"},    {false, 0x2C, "KeyZ"},         {false, 0x2D, "KeyX"},         {false, 0x2E, "KeyC"},
    {false, 0x2F, "KeyV"},         {false, 0x30, "KeyB"},         {false, 0x31, "KeyN"},         {false, 0x32, "KeyM"},
    {false, 0x33, "Comma"},        {false, 0x34, "Period"},       {false, 0x35, "Slash"},        {false, 0x39, "Space"},
    {false, 0x3B, "F1"},           {false, 0x3C, "F2"},           {false, 0x3D, "F3"},           {false, 0x3E, "F4"},
    {false, 0x3F, "F5"},           {false, 0x40, "F6"},           {false, 0x41, "F7"},           {false, 0x42, "F8"},
    {false, 0x43, "F9"},           {false, 0x44, "F10"},          {false, 0x4A, "NumpadSubtract"}, {false, 0x4E, "NumpadAdd"},
    {false, 0x52, "Numpad0"},      {false, 0x57, "F11"},          {false, 0x58, "F12"},          {true, 0x1C, "NumpadEnter"},
    {true, 0x47, "Home"},          {true, 0x48, "ArrowUp"},       {true, 0x49, "PageUp"},        {true, 0x4B, "ArrowLeft"},
    {true, 0x4D, "ArrowRight"},    {true, 0x4F, "End"},           {true, 0x50, "ArrowDown"},     {true, 0x51, "PageDown"},
    {true, 0x52, "Insert"},        {true, 0x53, "Delete"},
};

struct NamedCode {
  std::string_view code;
  std::string_view name;
};

// Enter and NumpadEnter share the name "enter", so one listed chord covers both keys. Letters,
// digits and function keys are absent because chord_key_name derives their names from the code.
constexpr NamedCode kNamedCodes[] = {
    {"Backquote", "`"},       {"Backslash", "\\"},     {"BracketLeft", "["},   {"BracketRight", "]"},
    {"Comma", ","},           {"Period", "."},         {"Slash", "/"},         {"Semicolon", ";"},
    {"Quote", "'"},           {"Minus", "-"},          {"Equal", "="},         {"Space", "space"},
    {"Enter", "enter"},       {"NumpadEnter", "enter"}, {"Escape", "escape"},  {"Tab", "tab"},
    {"Backspace", "backspace"}, {"Delete", "delete"},  {"Insert", "insert"},   {"Home", "home"},
    {"End", "end"},           {"PageUp", "pageup"},    {"PageDown", "pagedown"}, {"ArrowUp", "up"},
    {"ArrowDown", "down"},    {"ArrowLeft", "left"},   {"ArrowRight", "right"}, {"NumpadAdd", "numpad_add"},
    {"NumpadSubtract", "numpad_subtract"}, {"Numpad0", "numpad0"},
};

bool all_digits(std::string_view text) {
  // all_of is true for an empty range, hence the separate test for empty text.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string_view> key_dom_code(unsigned scan, bool extended) {
  for (const auto& key : kScanKeys) {
    if (key.scan == scan && key.extended == extended) return key.code;
  }
  return std::nullopt;
}

bool is_handed_key_code(std::string_view code) {
  return std::any_of(std::begin(kScanKeys), std::end(kScanKeys), [&](const ScanKey& key) { return key.code == code; });
}

std::optional<std::string> chord_key_name(std::string_view code) {
  // These prefix rules do not consult the key table; handed_chord does that beforehand.
  if (code.starts_with("Key")) return ascii_lower(code.substr(3));
  if (code.starts_with("Digit")) return std::string(code.substr(5));
  // Digits are required after the F, so "F5" gives "f5" and "F12" gives "f12", while other short
  // codes starting with F go on to the table.
  if ((code.size() == 2 || code.size() == 3) && code[0] == 'F' && all_digits(code.substr(1))) return "f" + std::string(code.substr(1));
  for (const auto& named : kNamedCodes) {
    if (named.code == code) return std::string(named.name);
  }
  return std::nullopt;
}

// The fixed order matters because chords are compared as whole texts: ctrl and shift with "a"
// always give "ctrl+shift+a", so a listed "shift+ctrl+a" would never match.
std::string key_chord(const HeldModifiers& held, std::string_view key_name) {
  std::string chord;
  if (held.ctrl) chord += "ctrl+";
  if (held.shift) chord += "shift+";
  if (held.alt) chord += "alt+";
  chord += key_name;
  return chord;
}

std::optional<std::string> handed_chord(const AppKeyChords& chords, std::string_view code, const HeldModifiers& held) {
  // With no chords listed, the page keeps every key and the table search is skipped.
  if (chords.empty() || !is_handed_key_code(code)) return std::nullopt;
  auto name = chord_key_name(code);
  if (!name) return std::nullopt;
  // For "ArrowUp" with alt held, the name is "up" and the chord "alt+up"; it is returned only if
  // the set holds exactly that text.
  auto chord = key_chord(held, *name);
  if (!chords.contains(chord)) return std::nullopt;
  return chord;
}

}  // namespace zuvo::browser
