// The microphone and ducking against a real PulseAudio server of the test's own.
#include <gtest/gtest.h>
#include <pulse/volume.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "dictation/dictation_log.hpp"
#include "dictation/duck_worker.hpp"
#include "dictation/mic_worker.hpp"
#include "dictation/pulse_microphone.hpp"
#include "support/pulse_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

using namespace std::chrono_literals;
using testing::fifth_of;

// The set covers what the tests check: "speaker" brings a monitor source that must not be listed,
// "tone" is a mono 440 Hz sine at 48000 Hz and the default, "stereo" carries that same tone on two
// channels, and the last two sources share the description "quiet" so that a list must fold them
// into one.
constexpr const char* kSources = R"(load-module module-null-sink sink_name=speaker sink_properties=device.description=Speaker
load-module module-sine-source source_name=tone rate=48000 frequency=440
update-source-proplist tone device.description="Tone Microphone"
load-module module-remap-source source_name=stereo master=tone channels=2 master_channel_map=mono,mono channel_map=front-left,front-right source_properties=device.description=Stereo
load-module module-null-source source_name=quiet
update-source-proplist quiet device.description="quiet"
load-module module-null-source source_name=quiet2
update-source-proplist quiet2 device.description="quiet"
set-default-source tone
)";

// The condition is tested before the clock, so one that already holds returns at once and each
// failed try costs about 20 ms. The limit bounds the polling only: a `done` that blocks is not
// interrupted. The steady clock keeps the limit right if the system time changes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Strips the time stamp, so tests can compare text that does not vary. The 6 is the length of "
// UTC] ". Lines without that marker are dropped, and a file that cannot be read gives an empty
// list.
std::vector<std::string> log_lines(const DictationLog& log) {
  std::ifstream in(log.path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    auto at = line.find(" UTC] ");
    if (at != std::string::npos) lines.push_back(line.substr(at + 6));
  }
  return lines;
}

// Compares whole lines, not parts: a wanted text must hold everything after the time stamp.
bool has_line(const DictationLog& log, const std::string& wanted) {
  auto lines = log_lines(log);
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// The tone's frequency from its upward zero crossings.
double frequency_of(const std::vector<float>& samples, std::uint32_t rate) {
  std::size_t crossings = 0;
  // A sine rises through zero once per cycle, so one second at 48000 Hz with 440 crossings gives
  // 440 * 48000 / 48000 = 440. Counting only the upward direction avoids counting each cycle
  // twice. An empty vector gives 0/0, which no EXPECT_NEAR accepts.
  for (std::size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0.0F && samples[i] >= 0.0F;
  return static_cast<double>(crossings) * rate / static_cast<double>(samples.size());
}

// Each test gets a fresh fixture and so its own server, folder and log. The microphone workers are
// locals of the test bodies, so they are gone before the fixture's members are destroyed.
class PulseMicrophoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing::PulseServer::start(kSources);
    // The skip returns from SetUp and keeps the test body from running, so a machine without
    // PulseAudio reports a skip and not a failure.
    if (!server_) GTEST_SKIP() << "no PulseAudio server could be started";
    log_->open(data_.path());
  }

  // Opens `device`, lets the source run a moment and answers what Stop hands over.
  std::optional<CapturedAudio> take(MicWorker& microphone, std::optional<std::string> device) {
    // No device means the system's default. The two waits use EXPECT, so stop() is still called
    // when one of them fails.
    microphone.open(std::move(device));
    EXPECT_TRUE(wait_until([&] { return microphone.is_open(); })) << "the stream did not open";
    // Samples arrive in blocks; the first block with sound shows in the level.
    EXPECT_TRUE(wait_until([&] { return microphone.level() > 0.0F; })) << "no sound arrived";
    auto answer = microphone.stop();
    // The bounded wait turns a worker that never answers into nullopt, the same result as a take
    // without audio; callers assert on both at once.
    if (answer.wait_for(6s) != std::future_status::ready) return std::nullopt;
    return answer.get();
  }

  std::unique_ptr<testing::PulseServer> server_;
  testing::TempFolder data_;
  std::shared_ptr<DictationLog> log_ = std::make_shared<DictationLog>();
};

TEST_F(PulseMicrophoneTest, ListsSourcesByDescriptionSortedOnceWithoutMonitors) {
  // The order is by byte value, which puts capitals before "quiet". The two sources described as
  // "quiet" give one entry, and the speaker's monitor gives none.
  EXPECT_EQ(list_microphones(), (std::vector<std::string>{"Stereo", "Tone Microphone", "quiet"}));
}

TEST_F(PulseMicrophoneTest, CapturesTheDefaultSourceAtItsOwnRate) {
  MicWorker microphone(pulse_capture_opener(log_), std::nullopt, log_);
  auto audio = take(microphone, std::nullopt);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sample_rate, 48000u);
  // More than a tenth of a second at 48000 Hz. With so many samples one crossing more or less
  // moves the estimate by less than 10 Hz, well inside the 22 Hz allowed below.
  ASSERT_GT(audio->samples.size(), 4800u);
  float peak = 0.0F;
  for (float sample : audio->samples) peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.05F);
  EXPECT_NEAR(frequency_of(audio->samples, audio->sample_rate), 440.0, 22.0);
  EXPECT_TRUE(has_line(*log_, "mic: opened \"Tone Microphone\" (the system's default), 48000 Hz, 1 ch, F32"));
  // Once the take has been handed over, the worker counts as closed and its level is back at
  // exactly zero, not at the last block's value.
  EXPECT_FALSE(microphone.is_open());
  EXPECT_EQ(microphone.level(), 0.0F);
}

TEST_F(PulseMicrophoneTest, MixesAStereoSourceDownAndNamesMissingDevices) {
  // One worker serves all three takes, so this also checks that it can open again after a stop.
  MicWorker microphone(pulse_capture_opener(log_), std::nullopt, log_);
  auto stereo = take(microphone, "Stereo");
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->sample_rate, 48000u);
  // Both channels carry the same tone. If the interleaved samples were handed over unmixed, there
  // would be twice as many samples for the same crossings and the estimate would be 220 Hz.
  EXPECT_NEAR(frequency_of(stereo->samples, stereo->sample_rate), 440.0, 22.0);
  EXPECT_TRUE(has_line(*log_, "mic: opened \"Stereo\", 48000 Hz, 2 ch, F32"));

  // Part of a description is enough to find a device, but case counts: "Tone" finds "Tone
  // Microphone", while "tone" below does not, although it is the source's own name. A miss opens
  // the default and the log says which name was asked for.
  ASSERT_TRUE(take(microphone, "Tone"));
  EXPECT_TRUE(has_line(*log_, "mic: opened \"Tone Microphone\", 48000 Hz, 1 ch, F32"));

  ASSERT_TRUE(take(microphone, "tone"));
  EXPECT_TRUE(has_line(
      *log_, "mic: opened \"Tone Microphone\" (\"tone\" was not found: the system's default instead), 48000 Hz, 1 ch, F32"));
}

TEST_F(PulseMicrophoneTest, AnUnpluggedSourceEndsTheStreamWithItsErrorAndKeepsTheSamples) {
  auto module = server_->pactl("load-module module-sine-source source_name=plug rate=16000 frequency=300");
  ASSERT_TRUE(module);
  // pactl prints the new module's index with a line feed, which must go before the index is put
  // into the unload command below: "23\n" becomes "23".
  module->erase(module->find_last_not_of('\n') + 1);
  MicWorker microphone(pulse_capture_opener(log_), std::nullopt, log_);
  microphone.open("Sine source at 300 Hz");
  // Sound must have arrived before the source is removed, or there would be no samples to keep.
  ASSERT_TRUE(wait_until([&] { return microphone.is_open() && microphone.level() > 0.0F; }));
  ASSERT_TRUE(server_->pactl("unload-module " + *module));
  EXPECT_TRUE(wait_until([&] {
    return has_line(*log_, "mic: stream error: The requested device is no longer available. For example, it has been "
                           "unplugged.");
  }));
  // Nothing reopens: the take still counts as open and hands over what it caught.
  EXPECT_TRUE(microphone.is_open());
  auto answer = microphone.stop();
  ASSERT_EQ(answer.wait_for(6s), std::future_status::ready);
  auto audio = answer.get();
  ASSERT_TRUE(audio);
  // This rate also proves which source was opened: a fallback to the default would have given
  // 48000.
  EXPECT_EQ(audio->sample_rate, 16000u);
  EXPECT_FALSE(audio->samples.empty());
}

// Uses no fixture, because it needs a server without any microphone first and then no server at
// all. The inner block ends the first server before the second half begins.
TEST(PulseMicrophone, NoSourceOrNoServerIsNoMicrophone) {
  testing::TempFolder data;
  auto log = std::make_shared<DictationLog>();
  log->open(data.path());
  {
    // Only the speaker's monitor, which is no microphone.
    auto server = testing::PulseServer::start("load-module module-null-sink sink_name=speaker\n");
    if (!server) GTEST_SKIP() << "no PulseAudio server could be started";
    EXPECT_TRUE(list_microphones().empty());
    MicWorker microphone(pulse_capture_opener(log), std::nullopt, log);
    microphone.open(std::nullopt);
    // Nothing will open, so there is nothing to wait for first. stop() must still answer, with an
    // empty result, after a failed open.
    auto answer = microphone.stop();
    ASSERT_EQ(answer.wait_for(6s), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    EXPECT_TRUE(has_line(*log, "mic: did NOT open (the system's default): no microphone"));
  }
  // The socket path lies in the test's own folder, where nothing listens, so connecting fails. The
  // variable stays set until the end of the test.
  testing::ScopedEnvVar nowhere("PULSE_SERVER", ("unix:" + (data.path() / "missing").string()).c_str());
  EXPECT_TRUE(list_microphones().empty());
  MicWorker microphone(pulse_capture_opener(log), std::nullopt, log);
  microphone.open("Headset");
  auto answer = microphone.stop();
  ASSERT_EQ(answer.wait_for(6s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  auto lines = log_lines(*log);
  // back() on an empty vector is undefined, so this has to stop the test. The next check compares
  // only the start of the line and leaves the reason after the colon open.
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("mic: did NOT open (Headset): no microphone (no sound server: ")) << lines.back();
}

// Three players run before each test: "music" and "call" on different sinks stand for other
// programs, and "ours" carries this process's id and must be left alone.
class DuckingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing::PulseServer::start(
        "load-module module-null-sink sink_name=speaker\nload-module module-null-sink sink_name=headphones\n");
    if (!server_) GTEST_SKIP() << "no PulseAudio server could be started";
    std::filesystem::create_directories(data_.path() / "voice");
    music_ = server_->play("speaker", "--property=zuvo.test=music");
    call_ = server_->play("headphones", "--property=zuvo.test=call");
    ours_ = server_->play("speaker", "--property=zuvo.test=ours --property=application.process.id=" +
                                         std::to_string(::getpid()));
    // The players connect on their own time. index_of below needs their streams to be listed
    // already.
    ASSERT_TRUE(wait_until([&] { return server_->volumes_by_tag().size() == 3; }));
    // Left and right differ on purpose: a restore that wrote one volume to both channels would be
    // noticed.
    ASSERT_TRUE(server_->pactl("set-sink-input-volume " + server_->index_of("music") + " 50% 80%"));
    ASSERT_TRUE(server_->pactl("set-sink-input-volume " + server_->index_of("call") + " 100% 30%"));
    // Taken after both changes and read back from the server, so later checks compare its own
    // integers and not rounded percentages.
    before_ = server_->volumes_by_tag();
  }

  std::filesystem::path journal() const { return duck_journal_path(data_.path()); }

  bool lowered() {
    return wait_until([&] { return server_->volumes_by_tag()["music"] == fifth_of(before_["music"]); });
  }

  // Members are destroyed in reverse order, so the players go before the server they are connected
  // to.
  std::unique_ptr<testing::PulseServer> server_;
  testing::TempFolder data_;
  std::unique_ptr<testing::ShellChild> music_, call_, ours_;
  std::map<std::string, std::vector<std::uint32_t>> before_;
};

TEST_F(DuckingTest, LowersOtherProgramsOnEverySinkToAFifthAndRestoresThemExactly) {
  DuckWorker ducker(journal());
  // The lowering happens in the background, hence the wait that follows.
  ducker.duck(0.2F);
  ASSERT_TRUE(lowered());
  auto now = server_->volumes_by_tag();
  EXPECT_EQ(now["call"], fifth_of(before_["call"]));
  EXPECT_EQ(now["ours"], before_["ours"]);
  // A fifth of the amplitude is about -14 dB on each channel.
  for (std::size_t i = 0; i < now["music"].size(); ++i) {
    // 20 * log10(0.2) is -13.98. PulseAudio's volume numbers follow a cubic scale, so a fifth of
    // the amplitude is about 58.5% of the number, not 20%.
    EXPECT_NEAR(pa_sw_volume_to_dB(now["music"][i]) - pa_sw_volume_to_dB(before_["music"][i]), -13.98, 0.1);
  }
  struct stat info {};
  ASSERT_EQ(::stat(journal().c_str(), &info), 0);
  // Only the owner may read or write the journal; the mask removes the file type bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A program that starts playing during the take is neither lowered nor changed by the restore.
  auto late = server_->play("speaker", "--property=zuvo.test=late");
  // The stream has to be present before the restore, or the check on it would prove nothing.
  ASSERT_TRUE(wait_until([&] { return server_->volumes_by_tag().count("late") == 1; }));
  ASSERT_TRUE(ducker.restore_and_wait(5s));
  now = server_->volumes_by_tag();
  EXPECT_EQ(now["late"], (std::vector<std::uint32_t>{PA_VOLUME_NORM, PA_VOLUME_NORM}));
  EXPECT_EQ(now["music"], before_["music"]);
  EXPECT_EQ(now["call"], before_["call"]);
  EXPECT_EQ(now["ours"], before_["ours"]);
  // A finished restore removes the journal, so a later start finds nothing to give back.
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(DuckingTest, TheNextStartGivesBackWhatACrashLeftLowered) {
  {
    DuckWorker crashed(journal());
    crashed.duck(0.2F);
    ASSERT_TRUE(lowered());
    // Ends without restoring, as a killed process would.
  }
  // The lowered volume and the journal both outlive the worker; the next start needs the journal
  // to undo the lowering.
  EXPECT_EQ(server_->volumes_by_tag()["music"], fifth_of(before_["music"]));
  ASSERT_TRUE(std::filesystem::exists(journal()));
  // Construction alone starts the recovery. The journal's disappearance is the signal awaited, and
  // the volumes are compared right after it, so they must be back before the file goes.
  DuckWorker next(journal());
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(journal()); }));
  auto now = server_->volumes_by_tag();
  EXPECT_EQ(now["music"], before_["music"]);
  EXPECT_EQ(now["call"], before_["call"]);
}

// A restore without a duck must answer true within the limit instead of timing out, and must not
// create a journal.
TEST_F(DuckingTest, RestoringWithNothingLoweredAnswersAndChangesNothing) {
  DuckWorker ducker(journal());
  EXPECT_TRUE(ducker.restore_and_wait(5s));
  EXPECT_EQ(server_->volumes_by_tag(), before_);
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

}  // namespace
}  // namespace zuvo::dictation
