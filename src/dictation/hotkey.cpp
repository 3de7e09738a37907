/*
 * Carries chord changes from the keyboard hook to the engine through a queue. On each key the
 * hook's callback asks the ChordWatch for a signal, send() queues it as a bool, and run_keys()
 * passes it to the engine on its own thread. The constructor starts that consumer before the hook
 * that feeds it, and the destructor stops them in the opposite order.
 */
#include "dictation/hotkey.hpp"

#include <cstdlib>
#include <string_view>

#include "dictation/build_config.hpp"
#include "dictation/dictation_log.hpp"
#include "dictation/engine.hpp"
#include "platform/named_thread.hpp"

namespace zuvo::dictation {

namespace {

const char* chord_variant(HotkeyChord chord) {
  switch (chord) {
    case HotkeyChord::Off: return "Off";
    case HotkeyChord::CtrlWin: return "CtrlWin";
    case HotkeyChord::CtrlShiftSpace: return "CtrlShiftSpace";
    default: return "CtrlShiftWin";
  }
}

}  // namespace

bool accept_injected_keys() {
#if ZUVO_HOTKEY_TEST_SEAMS
  const char* accept = std::getenv("ZUVO_HOTKEY_ACCEPT_XTEST");
  return accept && std::string_view(accept) == "1";
#else
  return false;
#endif
}

// The hook's callbacks capture `this`, so the hook must not outlive the object. The release
// listener captures the shared watch instead, because the engine is shared and may live longer.
DictationHotkey::DictationHotkey(std::shared_ptr<DictationEngine> engine, std::function<HotkeyChord()> live_chord)
    : engine_(std::move(engine)), live_chord_(std::move(live_chord)) {
  try {
    keys_ = std::thread([this] {
      platform::name_this_thread("zuvo-dictation-keys");
      run_keys();
    });
  } catch (const std::system_error&) {
    engine_->log().write("hotkey: the keys thread did not start");
    // With no thread to drain the queue the hook is not installed, and available() stays false.
    return;
  }
  // A take ended by the button or a cancel leaves the chord waiting to be let go.
  engine_->set_release_listener([watch = watch_] { watch->release(); });
  platform::KeyHookCallbacks callbacks{
      .on_key =
          [this](platform::ChordKey key, bool down, bool repeat) {
            // The chord is read anew for each key, so a changed setting applies without
            // reinstalling the hook.
            auto signal = watch_->on_key(live_chord_(), key, down, repeat);
            if (signal != ChordSignal::None) send(signal == ChordSignal::Pressed);
          },
      .grabs = [this] { return chord_grabs(live_chord_()); }};
  auto hook = platform::X11KeyHook::start(std::move(callbacks), accept_injected_keys());
  if (!hook) {
    engine_->log().write("hotkey: the keyboard hook was NOT installed (" + hook.error() + ")");
    return;
  }
  hook_ = std::move(*hook);
  engine_->log().write(std::string("hotkey: keyboard hook installed, chord ") + chord_variant(live_chord_()));
}

DictationHotkey::~DictationHotkey() {
  // The hook goes first: nothing sends once the keys thread is told to close.
  hook_.reset();
  {
    std::lock_guard lock(queue_mutex_);
    // Set under the lock: otherwise run_keys() could test its condition, miss the notification and
    // then sleep for good.
    closing_ = true;
  }
  queue_changed_.notify_all();
  if (keys_.joinable()) keys_.join();
}

void DictationHotkey::send(bool down) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(down);
  queue_changed_.notify_one();
}

void DictationHotkey::run_keys() {
  for (;;) {
    bool down = false;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      // Empty here means closing. Changes still queued at closing are delivered first, so a queued
      // release reaches the engine.
      if (queue_.empty()) return;
      down = queue_.front();
      queue_.pop_front();
    }
    // Called with the lock released, so send() never waits for the engine.
    engine_->chord(down);
  }
}

}  // namespace zuvo::dictation
