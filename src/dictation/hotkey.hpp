// The dictation chord held anywhere on the desktop: the X11 hook's thread decides key by key with
// a ChordWatch and hands each change to the thread "zuvo-dictation-keys", which runs the engine, so
// the hook never waits for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dictation/chord_watch.hpp"

namespace zuvo::dictation {

class DictationEngine;

class DictationHotkey {
 public:
  // Starts the keys thread and the hook and writes the "hotkey: " line that says whether the hook
  // is in place. `live_chord` is read on every key.
  DictationHotkey(std::shared_ptr<DictationEngine> engine, std::function<HotkeyChord()> live_chord);
  ~DictationHotkey();
  DictationHotkey(const DictationHotkey&) = delete;
  DictationHotkey& operator=(const DictationHotkey&) = delete;

  bool available() const { return hook_ != nullptr; }

 private:
  void send(bool down);
  void run_keys();

  std::shared_ptr<DictationEngine> engine_;
  std::function<HotkeyChord()> live_chord_;
  std::shared_ptr<ChordWatch> watch_ = std::make_shared<ChordWatch>();

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<bool> queue_;
  bool closing_ = false;
  std::thread keys_;

  std::unique_ptr<platform::X11KeyHook> hook_;
};

// Whether keys injected through XTEST may drive the chord: only in the test build, with
// ZUVO_HOTKEY_ACCEPT_XTEST=1.
bool accept_injected_keys();

}  // namespace zuvo::dictation
