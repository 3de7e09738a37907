// Key names read into the two key events, and the names refused.
#include <gtest/gtest.h>

#include "browser_tools/key_names.hpp"

namespace zuvo::browser_tools {
namespace {

// One row gives the name as typed, then what the key down must carry. The modifiers field is a sum
// of bits: Alt 1, Control 2, Meta 4, Shift 8, so Control+Shift gives 10 and Meta+Shift gives 12.
// An unset text means the event must have no text member at all.
struct KeyCase {
  std::string name;
  std::string type;
  int modifiers;
  std::string key;
  std::string code;
  int virtual_code;
  std::optional<std::string> text;
  bool select_all;
};

TEST(KeyNames, ReadsNamesIntoKeyDownAndUp) {
  // In these rows a key down that types text is a keyDown and one without text is a rawKeyDown.
  // Shift turns a letter into its capital but leaves a digit alone, so Shift+1 still types 1. A
  // plus at the end is the key itself, which is why "+" and "++" both read as a bare plus. Select
  // all comes with Control as the single modifier on a: adding Shift, or using Meta, gives no
  // command.
  const KeyCase cases[] = {
      {"Enter", "keyDown", 0, "Enter", "Enter", 13, "\r", false},
      {"Control+Enter", "rawKeyDown", 2, "Enter", "Enter", 13, std::nullopt, false},
      {"Shift+Tab", "rawKeyDown", 8, "Tab", "Tab", 9, std::nullopt, false},
      {"a", "keyDown", 0, "a", "KeyA", 65, "a", false},
      {"Shift+a", "keyDown", 8, "A", "KeyA", 65, "A", false},
      {"Control+A", "rawKeyDown", 2, "A", "KeyA", 65, std::nullopt, true},
      {"Control+Shift+a", "rawKeyDown", 10, "A", "KeyA", 65, std::nullopt, false},
      {"7", "keyDown", 0, "7", "Digit7", 55, "7", false},
      {"Shift++", "keyDown", 8, "+", "", 0, "+", false},
      {"Alt+F4", "rawKeyDown", 1, "F4", "F4", 115, std::nullopt, false},
      {"space", "keyDown", 0, " ", "Space", 32, " ", false},
      {"  Escape  ", "rawKeyDown", 0, "Escape", "Escape", 27, std::nullopt, false},
      {"ESC", "rawKeyDown", 0, "Escape", "Escape", 27, std::nullopt, false},
      {"esc", "rawKeyDown", 0, "Escape", "Escape", 27, std::nullopt, false},
      {"Ctrl+a", "rawKeyDown", 2, "a", "KeyA", 65, std::nullopt, true},
      {"CONTROL+a", "rawKeyDown", 2, "a", "KeyA", 65, std::nullopt, true},
      {"Meta+a", "rawKeyDown", 4, "a", "KeyA", 65, std::nullopt, false},
      {"A", "keyDown", 0, "A", "KeyA", 65, "A", false},
      {"Shift+1", "keyDown", 8, "1", "Digit1", 49, "1", false},
      {"F05", "rawKeyDown", 0, "F5", "F5", 116, std::nullopt, false},
      {"F12", "rawKeyDown", 0, "F12", "F12", 123, std::nullopt, false},
      {"\u00e9", "keyDown", 0, "\u00e9", "", 0, "\u00e9", false},
      {"+", "keyDown", 0, "+", "", 0, "+", false},
      {"++", "keyDown", 0, "+", "", 0, "+", false},
      {"return", "keyDown", 0, "Enter", "Enter", 13, "\r", false},
      {"cmd + shift+ArrowUp", "rawKeyDown", 12, "ArrowUp", "ArrowUp", 38, std::nullopt, false},
      {"Alt+x", "rawKeyDown", 1, "x", "KeyX", 88, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto events = page_key_event(c.name);
    // Stops the test here on a refused name, because the lines below read through the result.
    ASSERT_TRUE(events) << c.name << ": " << events.error();
    const auto& down = events->down;
    EXPECT_EQ(down["type"], c.type) << c.name;
    EXPECT_EQ(down["modifiers"], c.modifiers) << c.name;
    EXPECT_EQ(down["key"], c.key) << c.name;
    EXPECT_EQ(down["code"], c.code) << c.name;
    EXPECT_EQ(down["windowsVirtualKeyCode"], c.virtual_code) << c.name;
    EXPECT_EQ(down["nativeVirtualKeyCode"], c.virtual_code) << c.name;
    if (c.text) {
      // The lookup with a default matters on a const object: a missing member then fails the
      // comparison instead of being read through operator[], which requires the key to exist.
      EXPECT_EQ(down.value("text", ""), *c.text) << c.name;
      EXPECT_EQ(down.value("unmodifiedText", ""), *c.text) << c.name;
    } else {
      EXPECT_FALSE(down.contains("text")) << c.name;
    }
    // Compares presence, not content, so an empty commands member would fail the rows without
    // select all.
    EXPECT_EQ(down.contains("commands"), c.select_all) << c.name;
    if (c.select_all) EXPECT_EQ(down["commands"], nlohmann::json::array({"selectAll"})) << c.name;
    // The key up repeats the key and never types or runs a command.
    const auto& up = events->up;
    EXPECT_EQ(up["type"], "keyUp") << c.name;
    EXPECT_EQ(up["key"], c.key) << c.name;
    EXPECT_EQ(up["modifiers"], c.modifiers) << c.name;
    EXPECT_FALSE(up.contains("text") || up.contains("commands")) << c.name;
  }
}

TEST(KeyNames, RefusesWhatIsNoKey) {
  // The answer for a name that is empty, blank or longer than forty bytes.
  const std::string kOneKey = "Name one key, like Enter, Escape, Tab, ArrowDown, a or Control+A.";
  // Starts with a space because the refused part of the name is put in front of it.
  const std::string kUnknown =
      " is not a key ZUVOFORGE knows. Use Enter, Tab, Escape, Backspace, Delete, Home, End, PageUp, PageDown, the "
      "arrows, F1 to F12, Space or one character.";
  // The part after the last plus is echoed untrimmed, so "Control + A" is refused as " A", while
  // the space after Control does no harm. An unknown modifier is echoed in lower case and is
  // reported before the key is looked at, as Hyper+Nope shows with both parts wrong.
  const std::pair<std::string, std::string> cases[] = {
      {"", kOneKey},
      {" \t ", kOneKey},
      {std::string(41, 'x'), kOneKey},
      {"Control + A", " A" + kUnknown},
      {"Control+", "Control+" + kUnknown},
      {"Fn+a", "fn is not a modifier key (Control, Shift, Alt, Meta)."},
      {"Hyper+Nope", "hyper is not a modifier key (Control, Shift, Alt, Meta)."},
      {"F0", "F0" + kUnknown},
      {"F13", "F13" + kUnknown},
      {"ab", "ab" + kUnknown},
  };
  for (const auto& [name, message] : cases) {
    auto events = page_key_event(name);
    ASSERT_FALSE(events) << name;
    EXPECT_EQ(events.error(), message) << name;
  }
  // Forty bytes are read, forty-one are not.
  EXPECT_TRUE(page_key_event("Control+Shift+Alt+Meta+Shift+Alt+Meta+F1"));
  // F12 is a good key and the repeated modifiers passed one line earlier, so length alone refuses
  // this name.
  auto long_name = page_key_event("Control+Shift+Alt+Meta+Shift+Alt+Meta+F12");
  ASSERT_FALSE(long_name);
  EXPECT_EQ(long_name.error(), kOneKey);
}

}  // namespace
}  // namespace zuvo::browser_tools
