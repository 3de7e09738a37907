#include "dictation/chord_watch.hpp"

namespace zuvo::dictation {

using platform::ChordKey;

bool ChordWatch::is_down(ChordKey key) const {
  return down_[static_cast<int>(key)] > 0 || held_key_ == key;
}

bool ChordWatch::held(HotkeyChord chord) const {
  switch (chord) {
    case HotkeyChord::Off: return false;
    case HotkeyChord::CtrlWin: return is_down(ChordKey::Ctrl) && is_down(ChordKey::Super);
    case HotkeyChord::CtrlShiftSpace:
      return is_down(ChordKey::Ctrl) && is_down(ChordKey::Shift) && is_down(ChordKey::Space);
    default: return is_down(ChordKey::Ctrl) && is_down(ChordKey::Shift) && is_down(ChordKey::Super);
  }
}

ChordSignal ChordWatch::on_key(HotkeyChord chord, ChordKey key, bool down, bool repeat) {
  std::lock_guard lock(mutex_);
  int& count = down_[static_cast<int>(key)];
  if (down && !repeat) ++count;
  if (!down && count > 0) --count;
  if (key == ChordKey::Other) return ChordSignal::None;

  if (held_key_ == key) {
    if (down) return ChordSignal::None;
    held_key_.reset();
    bool was_down = chord_down_;
    chord_down_ = false;
    wait_for_release_ = false;
    return was_down ? ChordSignal::LetGo : ChordSignal::None;
  }
  bool now_held = held(chord);
  if (wait_for_release_) {
    wait_for_release_ = now_held;
    return ChordSignal::None;
  }
  if (now_held == chord_down_) return ChordSignal::None;
  if (!now_held) {
    chord_down_ = false;
    return ChordSignal::LetGo;
  }
  if (chord != HotkeyChord::CtrlShiftWin) {
    chord_down_ = true;
    return ChordSignal::Pressed;
  }
  // Completed by Shift the chord does nothing: Super or Ctrl must come last.
  if (down && !repeat && (key == ChordKey::Super || key == ChordKey::Ctrl)) {
    held_key_ = key;
    chord_down_ = true;
    return ChordSignal::Pressed;
  }
  return ChordSignal::None;
}

void ChordWatch::release() {
  std::lock_guard lock(mutex_);
  if (!chord_down_) return;
  chord_down_ = false;
  wait_for_release_ = true;
}

std::vector<platform::KeyGrab> chord_grabs(HotkeyChord chord) {
  switch (chord) {
    case HotkeyChord::CtrlShiftSpace: return {{.key = ChordKey::Space, .ctrl = true, .shift = true}};
    case HotkeyChord::CtrlShiftWin:
      return {{.key = ChordKey::Super, .ctrl = true, .shift = true},
              {.key = ChordKey::Ctrl, .shift = true, .super = true}};
    default: return {};
  }
}

}  // namespace zuvo::dictation
