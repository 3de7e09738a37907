/*
 * Runs the dictation engine through whole takes with a fake microphone, ducker, host and clock,
 * and checks what comes out. The fakes write each microphone and volume request to one journal,
 * the host collects events and levels, and the log goes to a temporary folder. The default
 * transcriber turns a clip's length into its session number, which ties a text to the audio it
 * came from. Transcription goes on after finish returns, so tests wait for events or for
 * working_count to reach zero before they read results.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "dictation/dictation_log.hpp"
#include "dictation/engine.hpp"
#include "engine_fakes.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

using namespace fakes;

// The transcript names the microphone session the clip came from (its samples beyond 8000), so a
// test sees whether a take was transcribed with its own audio.
std::expected<std::string, SttError> session_transcript(std::string_view wav, const DictationSettings&) {
  // The clip is a 44-byte header and two bytes a sample: session 1 has 8001 samples, so 16046
  // bytes give (16046 - 44) / 2 - 8000 = 1.
  return "session " + std::to_string((wav.size() - 44) / 2 - 8000);
}

class EngineTest : public ::testing::Test {
 protected:
  // Called by the tests rather than from SetUp, because the microphone and the transcriber differ
  // between them. The host has its settings before the engine gets the host, so the first begin
  // finds a key.
  void build(bool mic_opens = true, Transcriber transcriber = session_transcript) {
    log_ = std::make_shared<DictationLog>();
    log_->open(data_.path());
    microphone_ = std::make_shared<FakeMicrophone>(journal_, mic_opens);
    engine_ = DictationEngine::create({.microphone = microphone_,
                                       .ducker = std::make_shared<FakeDucker>(journal_),
                                       .log = log_,
                                       .clock = std::make_shared<FastClock>(),
                                       .transcriber = std::move(transcriber)});
    DictationSettings settings;
    settings.api_key = "key";
    settings.punctuate = false;
    host_->set_settings(settings);
    engine_->set_host(host_);
  }
  std::string log_text() {
    std::ifstream in(log_->path());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testing::TempFolder data_;
  Journal journal_;
  std::shared_ptr<DictationLog> log_;
  std::shared_ptr<FakeMicrophone> microphone_;
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
  std::shared_ptr<DictationEngine> engine_;
};

// The journal stays empty, so the refused begin neither opens the microphone nor lowers the
// volume.
TEST_F(EngineTest, WithoutAHostNothingStarts) {
  auto engine = DictationEngine::create({.microphone = std::make_shared<FakeMicrophone>(journal_),
                                         .ducker = std::make_shared<FakeDucker>(journal_),
                                         .log = std::make_shared<DictationLog>()});
  EXPECT_EQ(engine->begin(DictationTrigger::Button), DictationStart::Failed);
  EXPECT_FALSE(engine->finish());
  EXPECT_FALSE(engine->abort());
  EXPECT_TRUE(journal_.entries().empty());
}

TEST_F(EngineTest, NumbersTakesAndReportsEachStep) {
  build();
  DictationSettings no_key;
  host_->set_settings(no_key);
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Failed);
  // Without a key, a hotkey take is left to the other program and uses up no number, so the
  // counter stays at 1 from the failed button take. The flag stays true for the rest of the test:
  // once a key is set, the same trigger does start listening.
  host_->other_program_running_ = true;
  EXPECT_EQ(engine_->begin(DictationTrigger::Hotkey), DictationStart::LeftToOtherProgram);
  EXPECT_EQ(engine_->take_counter(), 1u);

  DictationSettings settings;
  settings.api_key = "key";
  settings.microphone = "USB";
  settings.punctuate = false;
  host_->set_settings(settings);
  EXPECT_EQ(engine_->begin(DictationTrigger::Hotkey), DictationStart::Listening);
  EXPECT_TRUE(engine_->listening());
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::AlreadyListening);
  EXPECT_TRUE(engine_->finish());
  EXPECT_FALSE(engine_->finish());
  ASSERT_TRUE(host_->wait_for_events(4));
  ASSERT_TRUE(eventually([&] { return engine_->working_count() == 0; }));

  auto events = host_->events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].to_json().dump(),
            R"({"take":1,"phase":"failed","trigger":"button","reason":"noKey","message":"Dictation needs a Groq API key )"
            R"((free at https://console.groq.com/keys): “Voice: Set Groq API Key”"})");
  EXPECT_EQ(events[1], (DictationEvent{.take = 2, .phase = DictationPhase::Listening, .trigger = DictationTrigger::Hotkey}));
  EXPECT_EQ(events[2], (DictationEvent{.take = 2, .phase = DictationPhase::Working, .trigger = DictationTrigger::Hotkey}));
  // Take 2 carries session 1: the failed first take used a number but opened no microphone.
  EXPECT_EQ(events[3].to_json().dump(), R"({"take":2,"phase":"done","trigger":"hotkey","text":"session 1"})");
  // The volume is given back before the microphone is stopped. The fake cuts 0.200000 to three
  // characters, hence 0.2.
  EXPECT_EQ(journal_.entries(), (std::vector<std::string>{"open USB", "duck 0.2", "restore", "stop"}));
  // 8001 samples at 16000 a second are 0.5 s, and each of them is 0.6.
  EXPECT_NE(log_text().find("take: 0.5s peak=0.6000"), std::string::npos) << log_text();
  EXPECT_NE(log_text().find("stt: ok in "), std::string::npos);
  auto levels = host_->levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), (std::pair<std::uint64_t, float>{2, 0.0F}));
}

TEST_F(EngineTest, AMicrophoneThatNeverOpensFailsTheTake) {
  build(/*mic_opens=*/false);
  // begin does not wait for the device, so it reports Listening; the failure follows as the second
  // event.
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  ASSERT_TRUE(host_->wait_for_events(2));
  ASSERT_TRUE(eventually([&] { return !host_->levels().empty() && host_->levels().back().second == 0.0F; }));
  auto events = host_->events();
  EXPECT_EQ(events[1].reason, DictationReason::Microphone);
  EXPECT_EQ(events[1].phase, DictationPhase::Failed);
  EXPECT_FALSE(engine_->listening());
  EXPECT_NE(log_text().find("mic: not open after 0.9 s, take dropped"), std::string::npos);
  // 0.9 s of 33 ms ticks: the check fires on the 28th tick, none earlier.
  auto levels = host_->levels();
  // 27 ticks make 891 ms, short of 900, and the 28th makes 924. The extra level is the closing
  // 0.0.
  EXPECT_EQ(levels.size(), 28u + 1u);
  EXPECT_TRUE(eventually([&] { return journal_.entries().size() == 4; }));
  EXPECT_EQ(journal_.entries(), (std::vector<std::string>{"open default", "duck 0.2", "restore", "stop"}));
}

TEST_F(EngineTest, ATakeStillListeningAfterFiveMinutesIsFinished) {
  build();
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  // Nothing here calls finish: the engine's own limit ends the take. The roughly 9091 ticks sleep
  // 0.1 ms each, so the limit comes well inside the 10 s wait.
  ASSERT_TRUE(host_->wait_for_events(3));
  EXPECT_EQ(host_->events()[1].phase, DictationPhase::Working);
  EXPECT_EQ(host_->events()[2].phase, DictationPhase::Done);
  // 300 s of 33 ms ticks.
  EXPECT_GE(host_->levels().size(), 9090u);
}

TEST_F(EngineTest, CancelWhileTranscribingDropsTheResult) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  build(true, [released](std::string_view wav, const DictationSettings& settings) {
    released.wait();
    return session_transcript(wav, settings);
  });
  EXPECT_FALSE(engine_->abort());
  EXPECT_EQ(engine_->begin(DictationTrigger::Hotkey), DictationStart::Listening);
  EXPECT_TRUE(engine_->finish());
  // The take now counts as working and cannot complete until release is set, so the abort falls
  // before the result. Releasing first would let the take end as Done.
  ASSERT_TRUE(eventually([&] { return engine_->working_count() == 1; }));
  EXPECT_TRUE(engine_->abort());
  release.set_value();
  ASSERT_TRUE(eventually([&] { return engine_->working_count() == 0; }));
  auto events = host_->events();
  ASSERT_EQ(events.size(), 3u);
  // The take began with the hotkey, but a cancel during transcription is reported with the Button
  // trigger; a cancel while listening keeps the take's own trigger.
  EXPECT_EQ(events[2], (DictationEvent{.take = 1, .phase = DictationPhase::Cancelled, .trigger = DictationTrigger::Button}));
  // The transcription still runs to its end and is logged as ok; only its text is dropped.
  EXPECT_NE(log_text().find("stt: ok in "), std::string::npos);
  EXPECT_FALSE(engine_->abort());
}

// The dictionary is compiled while the take listens, so the clean-up after it compiles nothing.
TEST_F(EngineTest, ATakeCompilesItsDictionaryWhileListening) {
  build(true, [](std::string_view, const DictationSettings&) -> std::expected<std::string, SttError> {
    return "open zuvo forge";
  });
  DictationSettings settings;
  settings.api_key = "key";
  settings.punctuate = false;
  // Both rounds have the same spoken forms and differ only in the written one, which must be
  // enough to force a new compile. The take number doubles as the expected compile count.
  for (const auto& [written, take] : {std::pair{"ZUVOFORGE", 1u}, std::pair{"ZuvoForge", 2u}}) {
    settings.corrections = {{"zuvo forge", written}, {"um fixed", "fixed"}};
    host_->set_settings(settings);
    EXPECT_FALSE(engine_->corrections().ready(settings.corrections));
    EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
    ASSERT_TRUE(eventually([&] { return engine_->corrections().ready(settings.corrections); }));
    EXPECT_TRUE(engine_->listening());
    EXPECT_EQ(engine_->corrections().compile_count(), take);
    EXPECT_TRUE(engine_->finish());
    ASSERT_TRUE(host_->wait_for_events(3 * take));
    EXPECT_EQ(host_->events().back().text, std::string("open ") + written);
    EXPECT_EQ(engine_->corrections().compile_count(), take);
  }
  // The same dictionary again: the take finds it compiled.
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  EXPECT_TRUE(engine_->finish());
  ASSERT_TRUE(host_->wait_for_events(9));
  EXPECT_EQ(host_->events().back().text, "open ZuvoForge");
  EXPECT_EQ(engine_->corrections().compile_count(), 2u);
}

TEST_F(EngineTest, CancelWhileListeningStopsTheMicrophone) {
  build();
  EXPECT_EQ(engine_->begin(DictationTrigger::Hotkey), DictationStart::Listening);
  EXPECT_TRUE(engine_->abort());
  // Read straight after abort with no waiting, so the Cancelled event, the restore and the stop
  // must all have happened by the time abort returns.
  auto events = host_->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (DictationEvent{.take = 1, .phase = DictationPhase::Cancelled, .trigger = DictationTrigger::Hotkey}));
  EXPECT_EQ(journal_.entries(), (std::vector<std::string>{"open default", "duck 0.2", "restore", "stop"}));
  EXPECT_FALSE(engine_->listening());
}

TEST_F(EngineTest, TogglingFromTwoThreadsNeverMixesTakes) {
  build();
  std::vector<std::thread> togglers;
  for (int t = 0; t < 2; ++t) {
    togglers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        // toggle_finishes returns false when it had no take to finish. The other thread may begin
        // one before this begin runs, so AlreadyListening is a normal answer here and the result
        // is dropped.
        if (!engine_->toggle_finishes()) (void)engine_->begin(DictationTrigger::Button);
      }
    });
  }
  for (auto& toggler : togglers) toggler.join();
  if (engine_->listening()) {
    EXPECT_TRUE(engine_->finish());
  }
  ASSERT_TRUE(eventually([&] { return engine_->working_count() == 0; }));

  // Every Open is followed by its own Stop before the next Open, and ducking by its Restore.
  auto entries = journal_.entries();
  std::string expected_mic = "open";
  int sessions = 0;
  bool ducked = false;
  for (const auto& entry : entries) {
    if (entry.starts_with("open") || entry == "stop") {
      ASSERT_TRUE(entry.starts_with(expected_mic)) << entry;
      if (entry.starts_with("open")) ++sessions;
      expected_mic = expected_mic == "open" ? "stop" : "open";
    } else {
      // Passes for a duck while not ducked and for a restore while ducked. Two ducks in a row
      // fail: the second compares false with true.
      ASSERT_EQ(entry == "restore", ducked) << entry;
      ducked = !ducked;
    }
  }
  EXPECT_EQ(expected_mic, "open");
  EXPECT_FALSE(ducked);
  // Take n is the n-th session: each done text names its own take's audio.
  int done = 0;
  for (const auto& event : host_->events()) {
    if (event.phase != DictationPhase::Done) continue;
    ++done;
    EXPECT_EQ(event.text, "session " + std::to_string(event.take)) << event.take;
  }
  EXPECT_EQ(done, sessions);
}

TEST_F(EngineTest, ShutDownCancelsAndWaitsForTheRestore) {
  build();
  EXPECT_EQ(engine_->begin(DictationTrigger::Button), DictationStart::Listening);
  engine_->shut_down();
  EXPECT_FALSE(engine_->listening());
  auto entries = journal_.entries();
  ASSERT_FALSE(entries.empty());
  // The waiting restore is the last thing asked for, after the cancelled take's own requests, so
  // no later duck leaves the volume lowered.
  EXPECT_EQ(entries.back(), "restore and wait");
}

}  // namespace
}  // namespace zuvo::dictation
