/*
 * Plays short scripts of key events into a ChordWatch and compares the signals it gives, one
 * letter per key event, with the expected string. The watch keeps its state between events, so a
 * result depends on the order of the keys and not just on which are down. The last test checks
 * which key grabs belong to each chord.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictation/chord_watch.hpp"

namespace zuvo::dictation {
namespace {

using platform::ChordKey;

// One key event of a sequence: "+ctrl" down, "-ctrl" up, "*super" a repeat, "!" the engine
// ending the take elsewhere.
std::string signals_of(HotkeyChord chord, const std::vector<std::string>& events) {
  ChordWatch watch;
  std::string out;
  for (const auto& event : events) {
    // Adds no letter to the result, so the expected string is one shorter than the script for each
    // "!".
    if (event == "!") {
      watch.release();
      continue;
    }
    std::string name = event.substr(1);
    // Names not listed, such as "a", become Other.
    ChordKey key = name == "ctrl"    ? ChordKey::Ctrl
                   : name == "shift" ? ChordKey::Shift
                   : name == "super" ? ChordKey::Super
                   : name == "space" ? ChordKey::Space
                                     : ChordKey::Other;
    // A repeat is passed as a key that is down, with the repeat flag set: "*super" gives down and
    // repeat both true.
    auto signal = watch.on_key(chord, key, event[0] != '-', event[0] == '*');
    out += signal == ChordSignal::Pressed ? "P" : signal == ChordSignal::LetGo ? "L" : ".";
  }
  return out;
}

TEST(ChordWatch, DecidesPressedAndLetGoPerChord) {
  struct Case {
    const char* what;
    HotkeyChord chord;
    std::vector<std::string> events;
    const char* signals;
  };
  // For CtrlShiftWin the last key down must be ctrl or super; shift as the last gives no signal.
  // After "!" the next release is silent, but pressing super again while ctrl is still held starts
  // a new take: "+ctrl +super ! -super +super -super" gives ".P.PL". Keys of one kind are counted,
  // so with two ctrl keys down the first release is silent and the second ends the take.
  const Case cases[] = {
      {"ctrl, shift, then super completes it; super's release ends it", HotkeyChord::CtrlShiftWin,
       {"+ctrl", "+shift", "+super", "*super", "-super", "-shift", "-ctrl"}, "..P.L.."},
      {"ctrl completing shift+super counts too", HotkeyChord::CtrlShiftWin,
       {"+shift", "+super", "+ctrl", "-ctrl", "-super"}, "..PL."},
      {"completed by shift it does nothing", HotkeyChord::CtrlShiftWin, {"+ctrl", "+super", "+shift", "-shift"},
       "...."},
      {"shift let go first ends it; super's later release says nothing", HotkeyChord::CtrlShiftWin,
       {"+ctrl", "+shift", "+super", "-shift", "-super", "-ctrl"}, "..PL.."},
      {"space with ctrl and shift", HotkeyChord::CtrlShiftSpace,
       {"+ctrl", "+shift", "+space", "*space", "-space", "-shift", "-ctrl"}, "..P.L.."},
      {"ctrl+super in any order", HotkeyChord::CtrlWin, {"+super", "+ctrl", "-super", "-ctrl"}, ".PL."},
      {"off never signals", HotkeyChord::Off, {"+ctrl", "+shift", "+super", "-super"}, "...."},
      {"other keys change nothing", HotkeyChord::CtrlWin, {"+ctrl", "+a", "+super", "-a", "-ctrl"}, "..P.L"},
      {"an ended take waits for the chord to be let go", HotkeyChord::CtrlWin,
       {"+ctrl", "+super", "!", "-super", "+super", "-super"}, ".P.PL"},
      {"an ended take's held key still ends quietly", HotkeyChord::CtrlShiftWin,
       {"+ctrl", "+shift", "+super", "!", "-super", "+super"}, "..P.P"},
      {"both ctrl keys count as one kind", HotkeyChord::CtrlWin, {"+ctrl", "+ctrl", "+super", "-ctrl", "-ctrl"},
       "..P.L"},
  };
  for (const auto& c : cases) EXPECT_EQ(signals_of(c.chord, c.events), c.signals) << c.what;
}

TEST(ChordWatch, GrabsTheCompletingKeyUnderTheOtherModifiers) {
  using platform::KeyGrab;
  // Off and CtrlWin ask for no grabs at all.
  EXPECT_TRUE(chord_grabs(HotkeyChord::Off).empty());
  EXPECT_TRUE(chord_grabs(HotkeyChord::CtrlWin).empty());
  EXPECT_EQ(chord_grabs(HotkeyChord::CtrlShiftSpace),
            (std::vector<KeyGrab>{{.key = ChordKey::Space, .ctrl = true, .shift = true}}));
  // One grab for each key that may complete the chord, with the other two as modifiers. Shift has
  // none, in line with the watch, where completing by shift does nothing. The vectors are compared
  // in order.
  EXPECT_EQ(chord_grabs(HotkeyChord::CtrlShiftWin),
            (std::vector<KeyGrab>{{.key = ChordKey::Super, .ctrl = true, .shift = true},
                                  {.key = ChordKey::Ctrl, .shift = true, .super = true}}));
}

}  // namespace
}  // namespace zuvo::dictation
