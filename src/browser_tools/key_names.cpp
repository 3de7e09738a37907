/*
 * Turns the name of one key or chord, such as "Control+A", into the key-down and key-up parameters
 * of the DevTools call Input.dispatchKeyEvent. The name is split into modifiers and a key; the
 * modifiers become a bit mask, and the key is tried as a named key, then a function key, then a
 * single character. Both events are built from the same parsed values, but only key-down can carry
 * text and an editing command. No state is kept between calls, and a name that does not parse
 * yields a message instead of events.
 */
#include "browser_tools/key_names.hpp"

#include <array>
#include <optional>

#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

constexpr std::string_view kNameOneKey = "Name one key, like Enter, Escape, Tab, ArrowDown, a or Control+A.";
// Measured in bytes, after trimming.
constexpr std::size_t kNameBytesMax = 40;

// The bit values are fixed by the protocol's "modifiers" field and add up: Control+Shift is 2 + 8
// = 10.
enum Modifier : int { Alt = 1, Control = 2, Meta = 4, Shift = 8 };

// The accepted names must be lower case, because the input is lowercased before the comparison.
// virtual_code is the Windows virtual key code, and an empty text marks a key that types nothing.
struct NamedKey {
  std::array<std::string_view, 2> names;
  std::string_view key;
  std::string_view code;
  int virtual_code;
  std::string_view text;
};

// First match wins; a row with one accepted name repeats it.
constexpr std::array<NamedKey, 15> kNamedKeys{{
    {{"enter", "return"}, "Enter", "Enter", 13, "\r"},
    {{"tab", "tab"}, "Tab", "Tab", 9, ""},
    {{"escape", "esc"}, "Escape", "Escape", 27, ""},
    {{"backspace", "backspace"}, "Backspace", "Backspace", 8, ""},
    {{"delete", "del"}, "Delete", "Delete", 46, ""},
    {{"insert", "insert"}, "Insert", "Insert", 45, ""},
    {{"home", "home"}, "Home", "Home", 36, ""},
    {{"end", "end"}, "End", "End", 35, ""},
    {{"pageup", "pageup"}, "PageUp", "PageUp", 33, ""},
    {{"pagedown", "pagedown"}, "PageDown", "PageDown", 34, ""},
    {{"arrowup", "up"}, "ArrowUp", "ArrowUp", 38, ""},
    {{"arrowdown", "down"}, "ArrowDown", "ArrowDown", 40, ""},
    {{"arrowleft", "left"}, "ArrowLeft", "ArrowLeft", 37, ""},
    {{"arrowright", "right"}, "ArrowRight", "ArrowRight", 39, ""},
    {{"space", " "}, " ", "Space", 32, " "},
}};

// Expects a trimmed, lowercased word.
std::optional<int> modifier_bit(std::string_view word) {
  if (word == "alt" || word == "option") return Alt;
  if (word == "ctrl" || word == "control") return Control;
  if (word == "meta" || word == "cmd" || word == "command" || word == "win" || word == "super") return Meta;
  if (word == "shift") return Shift;
  return std::nullopt;
}

// "F" and 1 to 12, leading zeros allowed; 0 when the text is no function key.
int function_key(std::string_view lower) {
  // A lone "f" is too short to be a function key and is later taken as the letter.
  if (lower.size() < 2 || lower[0] != 'f') return 0;
  int number = 0;
  for (char c : lower.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    // Stopping here also keeps the number small however many digits follow: it never exceeds 12 *
    // 10 + 9 = 129.
    if (number > 12) return 0;
  }
  return number >= 1 ? number : 0;
}

// An unset text means the key types no character, which later selects "rawKeyDown".
struct ParsedKey {
  int modifiers = 0;
  std::string key;
  std::string code;
  int virtual_code = 0;
  std::optional<std::string> text;
};

}  // namespace

std::expected<KeyEvents, std::string> page_key_event(std::string_view name) {
  const std::string text = trimmed_text(name);
  if (text.empty() || text.size() > kNameBytesMax) return std::unexpected(std::string(kNameOneKey));

  std::string_view whole = text;
  std::string_view modifier_part;
  std::string_view key_part = whole;
  // A plus at the end is the key itself when another plus stands before it: "Control++" is Control
  // with "+". A single "+" matches neither branch and stays whole as the key.
  if (whole.size() >= 2 && whole.ends_with("++")) {
    key_part = "+";
    modifier_part = whole.substr(0, whole.size() - 2);
  } else if (auto plus = whole.rfind('+'); plus != std::string_view::npos && plus + 1 < whole.size()) {
    key_part = whole.substr(plus + 1);
    modifier_part = whole.substr(0, plus);
  }

  ParsedKey parsed;
  // The last word ends at the size of the part, so start becomes size + 1 and the loop stops.
  // Empty words are skipped, so "Control++A" reads as Control+A.
  for (std::size_t start = 0; start <= modifier_part.size() && !modifier_part.empty();) {
    auto end = modifier_part.find('+', start);
    if (end == std::string_view::npos) end = modifier_part.size();
    const std::string word = ascii_lower(trimmed_text(modifier_part.substr(start, end - start)));
    if (!word.empty()) {
      auto bit = modifier_bit(word);
      if (!bit) return std::unexpected(word + " is not a modifier key (Control, Shift, Alt, Meta).");
      // Naming a modifier twice changes nothing.
      parsed.modifiers |= *bit;
    }
    start = end + 1;
  }

  // Used for lookups only; key_part keeps its case, which matters for single letters.
  const std::string lower = ascii_lower(key_part);
  const NamedKey* named = nullptr;
  for (const auto& row : kNamedKeys) {
    if (row.names[0] == lower || row.names[1] == lower) {
      named = &row;
      break;
    }
  }
  // Counting code points lets one non-ASCII character pass as a single key although it takes
  // several bytes.
  const auto characters = to_u32(key_part);
  if (named) {
    parsed.key = named->key;
    parsed.code = named->code;
    parsed.virtual_code = named->virtual_code;
    if (!named->text.empty()) parsed.text = std::string(named->text);
  } else if (int f = function_key(lower)) {
    parsed.key = parsed.code = "F" + std::to_string(f);
    // F1 has virtual code 112, so F5 gives 111 + 5 = 116.
    parsed.virtual_code = 111 + f;
  } else if (characters.size() == 1) {
    const char32_t c = characters[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Code and virtual code use the capital whatever the case typed: "a" gives key "a", "KeyA"
      // and 65. "Shift+a" changes the key to "A"; a plain "A" stays "A" without setting the Shift
      // bit.
      const char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      const char shown = (c >= 'a' && (parsed.modifiers & Shift)) ? upper : static_cast<char>(c);
      parsed.key = std::string(1, shown);
      parsed.code = std::string("Key") + upper;
      parsed.virtual_code = upper;
    } else if (c >= '0' && c <= '9') {
      parsed.key = std::string(1, static_cast<char>(c));
      parsed.code = "Digit" + parsed.key;
      // The virtual codes of the digits equal their ASCII codes, 48 for "0" to 57 for "9".
      parsed.virtual_code = static_cast<int>(c);
    } else {
      // Other characters keep an empty code and virtual code 0, and are carried by key and text
      // alone.
      parsed.key = std::string(key_part);
    }
    parsed.text = parsed.key;
  } else {
    return std::unexpected(std::string(key_part) +
                           " is not a key ZUVOFORGE knows. Use Enter, Tab, Escape, Backspace, Delete, Home, End, "
                           "PageUp, PageDown, the arrows, F1 to F12, Space or one character.");
  }
  // A chord with Alt, Control or Meta types no character.
  if (parsed.modifiers & (Alt | Control | Meta)) parsed.text.reset();

  auto common = [&](std::string_view type) {
    return nlohmann::json{{"type", type},
                          {"modifiers", parsed.modifiers},
                          {"key", parsed.key},
                          {"code", parsed.code},
                          {"windowsVirtualKeyCode", parsed.virtual_code},
                          {"nativeVirtualKeyCode", parsed.virtual_code}};
  };
  // "keyDown" goes with text to insert and "rawKeyDown" with none, so Tab or Control+A is sent
  // raw.
  KeyEvents events{common(parsed.text ? "keyDown" : "rawKeyDown"), common("keyUp")};
  if (parsed.text) {
    events.down["text"] = *parsed.text;
    events.down["unmodifiedText"] = *parsed.text;
  }
  // The mask must be Control alone, so Control+Shift+A gets no command; the lowercased key lets
  // "Control+a" and "Control+A" both select all.
  if (parsed.modifiers == Control && lower == "a") events.down["commands"] = nlohmann::json::array({"selectAll"});
  return events;
}

}  // namespace zuvo::browser_tools
