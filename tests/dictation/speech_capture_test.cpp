// A whole take through a real PulseAudio microphone: espeak-ng speech played into a virtual
// microphone, captured, turned into the clip and posted to the fake transcription server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

#include "dictation/dictation_log.hpp"
#include "dictation/engine.hpp"
#include "dictation/mic_worker.hpp"
#include "dictation/pulse_microphone.hpp"
#include "dictation/wav_reader.hpp"
#include "engine_fakes.hpp"
#include "fake_stt.hpp"
#include "support/pulse_server.hpp"
#include "support/shell_child.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

using namespace std::chrono_literals;

// SetUp tests this path and the speech test runs it, so both mean the same program.
constexpr const char* kEspeak = "/usr/bin/espeak-ng";

// A virtual microphone that hears whatever is played into the "voicefeed" sink, and a silent one.
constexpr const char* kMicrophones = R"(load-module module-null-sink sink_name=speaker
load-module module-null-sink sink_name=voicefeed
load-module module-remap-source source_name=voice master=voicefeed.monitor source_properties=device.description=Voice
load-module module-null-source source_name=silent
update-source-proplist silent device.description=Silent
)";

// Root-mean-square energy of each 20 ms frame.
std::vector<double> energy_envelope(const CapturedAudio& audio) {
  // A fiftieth of the rate is 20 ms: 320 samples at 16000 Hz, 441 at 22050 Hz. Frames of equal
  // duration let recordings with different rates be compared frame by frame. The rate must be at
  // least 50, or the frame would be empty and the loop would not advance. Samples after the last
  // full frame are left out.
  std::size_t frame = audio.sample_rate / 50;
  std::vector<double> out;
  for (std::size_t at = 0; at + frame <= audio.samples.size(); at += frame) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + frame; ++i) sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
    out.push_back(std::sqrt(sum / static_cast<double>(frame)));
  }
  return out;
}

// Gives 1 for the same shape and -1 for the opposite one. Subtracting the means and dividing by
// the spread makes overall loudness irrelevant. Both vectors must be non-empty and of equal
// length, which best_match ensures by filling them in pairs.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double mean_a = std::accumulate(a.begin(), a.end(), 0.0) / static_cast<double>(a.size());
  double mean_b = std::accumulate(b.begin(), b.end(), 0.0) / static_cast<double>(b.size());
  double cross = 0.0, var_a = 0.0, var_b = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    cross += (a[i] - mean_a) * (b[i] - mean_b);
    var_a += (a[i] - mean_a) * (a[i] - mean_a);
    var_b += (b[i] - mean_b) * (b[i] - mean_b);
  }
  // A flat envelope has no spread; 0 is returned instead of dividing by zero.
  return var_a > 0.0 && var_b > 0.0 ? cross / std::sqrt(var_a * var_b) : 0.0;
}

// The best normalised cross-correlation of `spoken` placed anywhere in `heard`, overlapping it by at
// least four fifths of its length (the capture starts before the playback and may cut its tail).
double best_match(const std::vector<double>& spoken, const std::vector<double>& heard) {
  // Signed, because the lag below starts under zero.
  auto length = static_cast<long>(spoken.size());
  auto least = length * 4 / 5;
  double best = -1.0;
  // With 100 spoken and 120 heard frames at least 80 must overlap, so the lag runs from -20, where
  // the first 20 spoken frames are cut, to 40, where the last 20 are.
  for (long lag = -(length - least); lag + least <= static_cast<long>(heard.size()); ++lag) {
    std::vector<double> a, b;
    for (long i = 0; i < length; ++i) {
      long j = i + lag;
      if (j < 0 || j >= static_cast<long>(heard.size())) continue;
      a.push_back(spoken[static_cast<std::size_t>(i)]);
      b.push_back(heard[static_cast<std::size_t>(j)]);
    }
    // The loop's bounds look at each end alone. When `heard` is short both ends can be cut at
    // once, so the overlap is counted again here. If no placement is long enough the result stays
    // -1.
    if (static_cast<long>(a.size()) >= least) best = std::max(best, correlation(a, b));
  }
  return best;
}

// WAV numbers are stored with the low byte first: 0x80 0x3E is 0x3E80, or 16000. The casts to
// unsigned char matter where char is signed, as 0x80 would otherwise turn negative and fill the
// upper bits.
std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  return u16_at(bytes, at) | static_cast<std::uint32_t>(u16_at(bytes, at + 2)) << 16;
}

// Runs the real engine, microphone worker and PulseAudio capture; only the host and the
// transcription server are fakes. There is no ducker, so the playback is not lowered.
class SpeechCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kEspeak, X_OK) != 0) GTEST_SKIP() << "espeak-ng is not installed";
    server_ = testing::PulseServer::start(kMicrophones);
    if (!server_) GTEST_SKIP() << "no PulseAudio server could be started";
    log_->open(data_.path());
    engine_ = DictationEngine::create({.microphone = std::make_shared<MicWorker>(pulse_capture_opener(log_), std::nullopt, log_),
                                       .ducker = nullptr,
                                       .log = log_});
    engine_->set_host(host_);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no engine has been made.
    if (engine_) engine_->shut_down();
  }

  // Has to be called before begin(), since it supplies the server's address, the key and the
  // microphone for the take.
  void use_microphone(const std::string& name) {
    DictationSettings settings;
    settings.stt_url = stt_.url();
    settings.api_key = "gsk_test";
    settings.microphone = name;
    settings.duck_audio = false;
    host_->set_settings(settings);
  }

  std::unique_ptr<testing::PulseServer> server_;
  testing::TempFolder data_;
  testing::FakeStt stt_;
  std::shared_ptr<DictationLog> log_ = std::make_shared<DictationLog>();
  std::shared_ptr<fakes::FakeHost> host_ = std::make_shared<fakes::FakeHost>();
  std::shared_ptr<DictationEngine> engine_;
};

TEST_F(SpeechCaptureTest, SpeechFromTheMicrophoneReachesTheServerAsItsOwnEnvelope) {
  auto speech = data_.path() / "speech.wav";
  // The -w option makes espeak-ng write a file instead of playing, so the same recording serves as
  // playback and as reference.
  std::string make = std::string(kEspeak) + " -w " + speech.string() +
                     " 'Dictation reaches the server. One, two, three. Then a longer pause, and the end.'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  auto spoken = read_wav_mono(speech);
  ASSERT_TRUE(spoken) << spoken.error();

  use_microphone("Voice");
  ASSERT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  // Gives the capture time to start, so the first word is not lost.
  std::this_thread::sleep_for(300ms);
  {
    // The variable points paplay at the test's own server. With exec the shell is replaced, so the
    // child being waited for is paplay itself.
    std::string play = "PULSE_SERVER=unix:" + (server_->folder() / "native").string() +
                       " exec paplay --device=voicefeed " + speech.string();
    testing::ShellChild player(play.c_str());
    auto status = player.reap_within(20s);
    ASSERT_TRUE(status) << "paplay did not finish";
    // The exit status means something only after a normal exit, so that is tested first.
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  // The last blocks of the playback still travel through the monitor.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(engine_->finish());
  // The outcome is read from the last event, so all three must have arrived.
  ASSERT_TRUE(host_->wait_for_events(3));
  auto events = host_->events();
  EXPECT_EQ(events.back().phase, DictationPhase::Done) << events.back().message.value_or("");

  auto requests = stt_.requests();
  ASSERT_EQ(requests.size(), 1u);
  auto body = testing::FakeStt::body_of(requests[0]);
  auto riff = body.find("RIFF");
  ASSERT_NE(riff, std::string::npos);
  // The clip sits inside a multipart body. The size at offset 4 of a RIFF file leaves out the
  // first 8 bytes, so adding them gives the full length and cuts off the closing boundary.
  auto wav = body.substr(riff, 8 + u32_at(body, riff + 4));
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16_at(wav, 20), 1);      // PCM
  EXPECT_EQ(u16_at(wav, 22), 1);      // mono
  EXPECT_EQ(u32_at(wav, 24), 16000u);  // 16 kHz
  EXPECT_EQ(u16_at(wav, 34), 16);     // 16-bit
  auto heard = decode_wav_mono(wav);
  ASSERT_TRUE(heard) << heard.error();

  auto spoken_envelope = energy_envelope(*spoken);
  auto heard_envelope = energy_envelope(*heard);
  // best_match needs four fifths of the speech to overlap; with fewer heard frames it could only
  // answer -1.
  ASSERT_GT(heard_envelope.size(), spoken_envelope.size() * 4 / 5);
  double match = best_match(spoken_envelope, heard_envelope);
  // Written to the test report, so the actual values can be seen even when the test passes.
  RecordProperty("envelope_correlation", std::to_string(match));
  RecordProperty("heard_seconds", std::to_string(static_cast<double>(heard->samples.size()) / heard->sample_rate));
  EXPECT_GE(match, 0.8);
}

// Silence ends the take as a failure with its own reason and message, and no clip is posted.
TEST_F(SpeechCaptureTest, ASilentMicrophoneSendsNothingAndSaysNothingWasHeard) {
  use_microphone("Silent");
  ASSERT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  std::this_thread::sleep_for(1200ms);
  ASSERT_TRUE(engine_->finish());
  ASSERT_TRUE(host_->wait_for_events(3));
  auto last = host_->events().back();
  EXPECT_EQ(last.phase, DictationPhase::Failed);
  EXPECT_EQ(last.reason, DictationReason::NothingHeard);
  EXPECT_EQ(last.message, "Nothing was heard");
  // Looked at after the final event, when the take is over.
  EXPECT_TRUE(stt_.requests().empty());
}

}  // namespace
}  // namespace zuvo::dictation
