// Whether the dictation chord is held, decided key by key from the whole keyboard's events: the
// chord goes down (a take begins) and is let go (the take ends). For Ctrl+Shift+Super the chord
// counts only when Super or Ctrl completes it, and that key's release ends it. After the engine
// ended the take elsewhere the chord must be let go before it counts again.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/x11_key_hook.hpp"
#include "runtime/hotkey_chord.hpp"

namespace zuvo::dictation {

enum class ChordSignal { None, Pressed, LetGo };

class ChordWatch {
 public:
  ChordSignal on_key(HotkeyChord chord, platform::ChordKey key, bool down, bool repeat);
  // The take the chord holds was ended by the button or a cancel.
  void release();

 private:
  bool is_down(platform::ChordKey key) const;
  bool held(HotkeyChord chord) const;

  std::mutex mutex_;
  // How many keys of each kind are down (both Ctrl keys are one kind).
  int down_[5] = {};
  std::optional<platform::ChordKey> held_key_;
  bool chord_down_ = false;
  bool wait_for_release_ = false;
};

// The grabs that keep the chord's completing key from other programs: Space under Ctrl+Shift; for
// Ctrl+Shift+Super the Super key under Ctrl+Shift and the Ctrl key under Shift+Super. Ctrl+Super
// withholds nothing.
std::vector<platform::KeyGrab> chord_grabs(HotkeyChord chord);

}  // namespace zuvo::dictation
