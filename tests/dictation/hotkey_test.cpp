// The dictation chord from the X11 keyboard to the engine, on a private Xvfb display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dictation/dictation_log.hpp"
#include "dictation/engine.hpp"
#include "dictation/hotkey.hpp"
#include "engine_fakes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "window/display_child.hpp"

namespace zuvo::dictation {
namespace {

using namespace fakes;

// Feeds the engine from a keyboard hook on a private display, with fakes in place of the
// microphone and the volume control. The hook itself is built in each test, after the environment
// it depends on is set.
class HotkeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_->open(data_.path());
    engine_ = DictationEngine::create(
        {.microphone = std::make_shared<FakeMicrophone>(journal_),
         .ducker = std::make_shared<FakeDucker>(journal_),
         .log = log_,
         .transcriber = [](std::string_view, const DictationSettings&) -> std::expected<std::string, SttError> {
           return "heard";
         }});
    DictationSettings settings;
    settings.api_key = "key";
    settings.punctuate = false;
    host_->set_settings(settings);
    engine_->set_host(host_);
  }

  bool start_display() {
    // The shell looks for xdotool first; without it or Xvfb the callers skip instead of failing.
    if (std::system("command -v xdotool >/dev/null") != 0) return false;
    xvfb_ = window::testing::Xvfb::start();
    if (!xvfb_) return false;
    // Has to come before a DictationHotkey is constructed, which finds the display through this
    // variable.
    display_.emplace("DISPLAY", xvfb_->display().c_str());
    return true;
  }
  bool xdotool(const std::string& keys) {
    return std::system(("DISPLAY=" + xvfb_->display() + " xdotool " + keys + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string log_text() {
    std::ifstream in(log_->path());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string phases() {
    std::string out;
    for (const auto& event : host_->events()) out += std::string(phase_name(event.phase)) + " ";
    return out;
  }

  testing::TempFolder data_;
  Journal journal_;
  std::shared_ptr<DictationLog> log_ = std::make_shared<DictationLog>();
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
  std::shared_ptr<DictationEngine> engine_;
  std::unique_ptr<window::testing::Xvfb> xvfb_;
  // Declared after xvfb_ so that it is destroyed first: DISPLAY stops naming the private server
  // before that server goes away.
  std::optional<testing::ScopedEnvVar> display_;
};

TEST_F(HotkeyTest, HoldingTheChordListensAndLettingGoTranscribes) {
  if (!start_display()) GTEST_SKIP() << "no Xvfb or xdotool";
  // The keys xdotool sends are synthetic, and the hook ignores them unless this variable is set;
  // the next test runs without it.
  testing::ScopedEnvVar accept("ZUVO_HOTKEY_ACCEPT_XTEST", "1");
  DictationHotkey hotkey(engine_, [] { return HotkeyChord::CtrlShiftWin; });
  ASSERT_TRUE(hotkey.available());
  EXPECT_NE(log_text().find("hotkey: keyboard hook installed, chord CtrlShiftWin"), std::string::npos);
  ASSERT_TRUE(xdotool("keydown ctrl keydown shift keydown super"));
  ASSERT_TRUE(host_->wait_for_events(1));
  EXPECT_EQ(host_->events()[0].trigger, DictationTrigger::Hotkey);
  // Letting go ends the take: Working and Done follow Listening, three events in all.
  ASSERT_TRUE(xdotool("keyup super keyup shift keyup ctrl"));
  ASSERT_TRUE(host_->wait_for_events(3)) << phases();
  EXPECT_EQ(phases(), "listening working done ");
  EXPECT_EQ(host_->events()[2].text, "heard");
}

TEST_F(HotkeyTest, InjectedKeysStartNothingOutsideTheTestSeam) {
  if (!start_display()) GTEST_SKIP() << "no Xvfb or xdotool";
  // nullptr removes the variable for the length of the test, even if the surrounding environment
  // sets it.
  testing::ScopedEnvVar refuse("ZUVO_HOTKEY_ACCEPT_XTEST", nullptr);
  DictationHotkey hotkey(engine_, [] { return HotkeyChord::CtrlShiftWin; });
  ASSERT_TRUE(hotkey.available());
  ASSERT_TRUE(xdotool("keydown ctrl keydown shift keydown super keyup super keyup shift keyup ctrl"));
  // The button still works, and its take is the first: the chord took no number.
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  ASSERT_TRUE(host_->wait_for_events(1));
  EXPECT_EQ(host_->events()[0].take, 1u);
  EXPECT_EQ(host_->events()[0].trigger, DictationTrigger::Button);
}

// A missing display is not fatal: the hook object is still built, reports itself unavailable and
// logs the reason.
TEST_F(HotkeyTest, WithoutADisplayTheLogSaysWhyAndTheCommandStillWorks) {
  testing::ScopedEnvVar no_display("DISPLAY", nullptr);
  DictationHotkey hotkey(engine_, [] { return HotkeyChord::CtrlShiftWin; });
  EXPECT_FALSE(hotkey.available());
  EXPECT_NE(log_text().find("hotkey: the keyboard hook was NOT installed (no X11 display (DISPLAY is not set))"),
            std::string::npos);
  // Calls the engine directly, as a chord going down. The take counts as a hotkey one, so the
  // engine's handling of the chord needs no display.
  engine_->chord(true);
  ASSERT_TRUE(host_->wait_for_events(1));
  EXPECT_EQ(host_->events()[0].trigger, DictationTrigger::Hotkey);
}

}  // namespace
}  // namespace zuvo::dictation
