// The chord's keyboard hook on a private Xvfb display, driven by xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "dictation/chord_watch.hpp"
#include "platform/x11_key_hook.hpp"
#include "support/focused_x11_window.hpp"
#include "support/scoped_env.hpp"
#include "window/display_child.hpp"

namespace zuvo::dictation {
namespace {

using namespace std::chrono_literals;

// What the hook hands over, as the chord sees it: P pressed, L let go.
class Recorder {
 public:
  explicit Recorder(HotkeyChord chord) : chord_(chord) {}
  platform::KeyHookCallbacks callbacks() {
    return {.on_key =
                [this](platform::ChordKey key, bool down, bool repeat) {
                  std::lock_guard lock(mutex_);
                  ++keys_;
                  auto signal = watch_.on_key(chord_, key, down, repeat);
                  if (signal != ChordSignal::None) signals_ += signal == ChordSignal::Pressed ? "P" : "L";
                },
            .grabs = [chord = chord_] { return chord_grabs(chord); }};
  }
  std::string signals() {
    std::lock_guard lock(mutex_);
    return signals_;
  }
  int keys() {
    std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  HotkeyChord chord_;
  ChordWatch watch_;
  std::mutex mutex_;
  std::string signals_;
  int keys_ = 0;
};

bool xdotool(const std::string& display, const std::string& keys) {
  std::string command = "DISPLAY=" + display + " xdotool " + keys + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class X11KeyHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    xvfb_ = window::testing::Xvfb::start();
    if (!xvfb_) GTEST_SKIP() << "no Xvfb";
    display_.emplace("DISPLAY", xvfb_->display().c_str());
  }
  void TearDown() override { display_.reset(); }

  std::unique_ptr<window::testing::Xvfb> xvfb_;
  std::optional<testing::ScopedEnvVar> display_;
};

TEST_F(X11KeyHookTest, HoldingTheChordPressesAndLettingGoEndsIt) {
  Recorder recorder(HotkeyChord::CtrlShiftWin);
  auto hook = platform::X11KeyHook::start(recorder.callbacks(), true);
  ASSERT_TRUE(hook) << hook.error();
  ASSERT_TRUE(xdotool(xvfb_->display(), "keydown ctrl keydown shift keydown super"));
  EXPECT_TRUE(wait_for([&] { return recorder.signals() == "P"; })) << recorder.signals();
  ASSERT_TRUE(xdotool(xvfb_->display(), "keyup super keyup shift keyup ctrl"));
  EXPECT_TRUE(wait_for([&] { return recorder.signals() == "PL"; })) << recorder.signals();
}

TEST_F(X11KeyHookTest, InjectedKeysAreIgnoredUnlessAccepted) {
  Recorder recorder(HotkeyChord::CtrlWin);
  auto hook = platform::X11KeyHook::start(recorder.callbacks(), false);
  ASSERT_TRUE(hook) << hook.error();
  ASSERT_TRUE(xdotool(xvfb_->display(), "keydown ctrl keydown super keyup super keyup ctrl"));
  // The same keys reach a hook that accepts them, so the first one has had them too.
  Recorder accepting(HotkeyChord::CtrlWin);
  auto witness = platform::X11KeyHook::start(accepting.callbacks(), true);
  ASSERT_TRUE(witness) << witness.error();
  ASSERT_TRUE(xdotool(xvfb_->display(), "keydown ctrl keydown super keyup super keyup ctrl"));
  EXPECT_TRUE(wait_for([&] { return accepting.signals() == "PL"; })) << accepting.signals();
  EXPECT_EQ(recorder.keys(), 0);
  EXPECT_EQ(recorder.signals(), "");
}

// With Ctrl+Shift+Space the Space is withheld from the window that has the keyboard, so no space
// is typed where the user is; a key outside the chord still reaches it.
TEST_F(X11KeyHookTest, TheChordsSpaceNeverReachesTheFocusedWindow) {
  auto window = testing::FocusedX11Window::open(xvfb_->display());
  ASSERT_TRUE(window);
  Recorder recorder(HotkeyChord::CtrlShiftSpace);
  auto hook = platform::X11KeyHook::start(recorder.callbacks(), true);
  ASSERT_TRUE(hook) << hook.error();
  ASSERT_TRUE(xdotool(xvfb_->display(), "key ctrl+shift+space"));
  EXPECT_TRUE(wait_for([&] { return recorder.signals() == "PL"; })) << recorder.signals();
  ASSERT_TRUE(xdotool(xvfb_->display(), "key space key a"));
  // The plain Space and the "a" after the chord arrive: the window had the keyboard all along.
  auto has = [](const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  EXPECT_TRUE(wait_for([&] { return has(window->pressed_keys(), "a"); })) << "the window never had the keyboard";
  auto keys = window->pressed_keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "space"), 1) << "only the Space typed without the chord";
}

// The grabs hold once the hook is handed back: a chord typed at that moment, before the hook's
// thread has had a turn, keeps its Space from the window too.
TEST_F(X11KeyHookTest, TheGrabsHoldFromTheMomentTheHookIsHandedBack) {
  auto window = testing::FocusedX11Window::open(xvfb_->display());
  ASSERT_TRUE(window);
  Recorder recorder(HotkeyChord::CtrlShiftSpace);
  auto hook = platform::X11KeyHook::start(recorder.callbacks(), true);
  ASSERT_TRUE(hook) << hook.error();
  window->type_chord({"Control_L", "Shift_L", "space"});
  EXPECT_TRUE(wait_for([&] { return recorder.signals() == "PL"; })) << recorder.signals();
  ASSERT_TRUE(xdotool(xvfb_->display(), "key a"));
  auto has_a = [&] {
    auto keys = window->pressed_keys();
    return std::find(keys.begin(), keys.end(), "a") != keys.end();
  };
  EXPECT_TRUE(wait_for(has_a)) << "the window never had the keyboard";
  auto keys = window->pressed_keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "space"), 0) << "the chord's Space reached the window";
}

TEST(X11KeyHook, WithoutADisplayThereIsNoHook) {
  testing::ScopedEnvVar no_display("DISPLAY", nullptr);
  auto hook = platform::X11KeyHook::start({}, true);
  ASSERT_FALSE(hook);
  EXPECT_EQ(hook.error(), "no X11 display (DISPLAY is not set)");
}

}  // namespace
}  // namespace zuvo::dictation
