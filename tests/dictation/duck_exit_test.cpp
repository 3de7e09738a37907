// The program itself lowers other programs' audio for a take and gives it back when it ends: on an
// orderly stop before it exits, and after a kill at its next start.
#include <gtest/gtest.h>
#include <pulse/volume.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "robustness/program_under_test.hpp"
#include "support/pulse_server.hpp"
#include "support/shell_child.hpp"

namespace zuvo::dictation {
namespace {

using namespace std::chrono_literals;
using testing::fifth_of;
using Clock = std::chrono::steady_clock;

bool settles_within(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class DuckAtExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing::PulseServer::start(
        "load-module module-null-sink sink_name=speaker\n"
        "load-module module-sine-source source_name=tone rate=16000 frequency=440\n"
        "set-default-source tone\n");
    if (!server_) GTEST_SKIP() << "no PulseAudio server could be started";
    music_ = server_->play("speaker", "--property=zuvo.test=music");
    ASSERT_TRUE(settles_within([&] { return server_->volumes_by_tag().count("music") == 1; }));
    ASSERT_TRUE(server_->pactl("set-sink-input-volume " + server_->index_of("music") + " 50% 80%"));
    before_ = server_->volumes_by_tag()["music"];
    program_.emplace(std::vector<std::pair<std::string, std::string>>{{"PULSE_SERVER", server_->address()}});
    auto stored = program_->call("dictation_set_key", {{"key", "gsk_test_key"}});
    if (stored.contains("failed")) GTEST_SKIP() << "no keyring to keep the key: " << stored.dump();
  }

  std::filesystem::path journal() const { return program_->data() / "voice" / "duck.json"; }

  // Starts a take from the status bar's button and waits for the music to be at a fifth.
  void take_and_duck() {
    ASSERT_EQ(program_->call("dictation_toggle", nlohmann::json::object()), "listening");
    ASSERT_TRUE(settles_within([&] { return server_->volumes_by_tag()["music"] == fifth_of(before_); }))
        << "the music was not lowered";
    ASSERT_TRUE(std::filesystem::exists(journal()));
  }

  std::unique_ptr<testing::PulseServer> server_;
  std::unique_ptr<testing::ShellChild> music_;
  std::vector<std::uint32_t> before_;
  std::optional<testing::ProgramUnderTest> program_;
};

TEST_F(DuckAtExitTest, AnOrderlyStopGivesTheVolumesBackBeforeTheProgramEnds) {
  take_and_duck();
  auto signalled = Clock::now();
  ::kill(program_->pid(), SIGTERM);
  std::optional<Clock::duration> restored_after;
  auto deadline = signalled + 20s;
  while (!program_->wait(0ms) && Clock::now() < deadline) {
    if (!restored_after && server_->volumes_by_tag()["music"] == before_) restored_after = Clock::now() - signalled;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(program_->wait(0ms)) << "the program did not end";
  EXPECT_EQ(server_->volumes_by_tag()["music"], before_);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  ASSERT_TRUE(restored_after) << "the volumes came back only as the program ended";
  RecordProperty("restored_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*restored_after).count()));
}

TEST_F(DuckAtExitTest, AfterAKillTheNextStartGivesTheVolumesBack) {
  take_and_duck();
  ::kill(program_->pid(), SIGKILL);
  ASSERT_TRUE(program_->wait(20s));
  // The killed program could not give the volumes back; the one started after it does, from the journal.
  EXPECT_EQ(server_->volumes_by_tag()["music"], fifth_of(before_));
  ASSERT_TRUE(std::filesystem::exists(journal()));
  ASSERT_TRUE(program_->start_again());
  EXPECT_TRUE(settles_within([&] { return server_->volumes_by_tag()["music"] == before_; }));
  EXPECT_TRUE(settles_within([&] { return !std::filesystem::exists(journal()); }));
}

}  // namespace
}  // namespace zuvo::dictation
