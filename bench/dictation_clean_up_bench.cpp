// Dictation's clean-up with a 500-entry dictionary against the floor of one RE2 global replace of
// the filler pattern, side by side over the same 10 MB of dictation-like text; and the clean-up of
// one 2,000-character transcript, what a take pays: with the dictionary compiled by an earlier
// take (the usual case), right after the dictionary changed with nothing compiled beforehand, and
// right after it changed with the take compiling it while the user speaks (what the engine does).
// Run: scripts/build bench dictation_clean_up_bench && build/bench/dictation_clean_up_bench
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "dictation/clean_up.hpp"

namespace {

using namespace zuvo;

const char* const kSyllables[] = {"ka", "lo", "mi", "tu", "re", "sa", "no", "vi", "de", "pa", "zu", "go"};

// A made-up two-word name, the same for the same number.
std::string heard_name(std::size_t n) {
  std::string word;
  for (std::size_t i = 0; i < 4; ++i, n /= 12) word += kSyllables[n % 12];
  return word.substr(0, 4) + " " + word.substr(4);
}

const dictation::Corrections& dictionary() {
  static const dictation::Corrections entries = [] {
    dictation::Corrections out;
    for (std::size_t i = 0; out.size() < 500; ++i) {
      std::string heard = heard_name(i * 37 + 11);
      std::string written = heard;
      written.erase(written.find(' '), 1);
      written[0] = static_cast<char>(written[0] - 'a' + 'A');
      out.emplace(heard, written);
    }
    return out;
  }();
  return entries;
}

// Sentences of ordinary words with fillers ("um", "znači", ...) and now and then a dictionary name,
// English and Croatian mixed as dictation gives them.
std::string dictation_text(std::size_t bytes) {
  static const char* const words[] = {"the", "build", "fails", "when", "the", "parser", "reads", "an", "empty",
                                      "file", "so", "please", "check", "it", "i", "think", "we", "should",
                                      "move", "this", "into", "the", "settings", "kad", "pokrenem", "test",
                                      "pada", "na", "drugoj", "liniji", "umbrella", "number"};
  static const char* const fillers[] = {"um,", "uh", "Znači", "ovaj", "hmm,", "mislim"};
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (const auto& [heard, written] : dictionary()) names.push_back(heard);
  std::string text;
  while (text.size() < bytes) {
    auto roll = random() % 100;
    if (roll < 6) text += fillers[random() % 6];
    else if (roll < 8) text += names[random() % names.size()];
    else text += words[random() % std::size(words)];
    text += random() % 12 == 0 ? ". " : " ";
  }
  return text;
}

const std::string& big_text() {
  static const std::string text = dictation_text(10u << 20);
  return text;
}

void BM_CleanUp_Dictionary500_10MB(benchmark::State& state) {
  const auto& text = big_text();
  dictation::CorrectionsCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(dictation::clean_dictated_text(text, {}, *cache.compiled(dictionary())));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Re2FillerReplace_10MB(benchmark::State& state) {
  const auto& text = big_text();
  static const RE2 fillers(R"((?i)\b(?:um|uh|erm|hmm|ovaj|onaj|znaci|znači|mislim)\b[, ]*)");
  for (auto _ : state) {
    std::string copy = text;
    RE2::GlobalReplace(&copy, fillers, "");
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const std::string& transcript() {
  static const std::string text = dictation_text(2000).substr(0, 2000);
  return text;
}

void BM_CleanUp_Transcript2000(benchmark::State& state) {
  dictation::CorrectionsCache cache;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dictation::clean_dictated_text(transcript(), {}, *cache.compiled(dictionary())));
  }
}

void BM_CleanUp_Transcript2000_DictionaryChanged(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(dictation::clean_dictated_text(transcript(), {}, dictionary()));
}

// What a user gets after changing the dictionary: the take starts and its level thread compiles the
// dictionary, as the engine's does, while the user speaks for 50 ms; then the transcript is cleaned.
// Only the clean-up is timed. The dictionary alternates between two that differ in one entry, so
// every take compiles.
void BM_CleanUp_Transcript2000_DictionaryChangedThenTake(benchmark::State& state) {
  const auto speaking = std::chrono::milliseconds(state.range(0));
  dictation::Corrections changed = dictionary();
  changed.begin()->second += "X";
  dictation::CorrectionsCache cache;
  bool flip = false;
  for (auto _ : state) {
    const dictation::Corrections& current = (flip = !flip) ? changed : dictionary();
    std::thread level_thread([&] { (void)cache.compiled(current); });
    std::this_thread::sleep_for(speaking);
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(dictation::clean_dictated_text(transcript(), {}, *cache.compiled(current)));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    level_thread.join();
  }
  state.counters["compiles"] = static_cast<double>(cache.compile_count());
}

BENCHMARK(BM_CleanUp_Dictionary500_10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Re2FillerReplace_10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanUp_Transcript2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanUp_Transcript2000_DictionaryChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanUp_Transcript2000_DictionaryChangedThenTake)
    ->Arg(50)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
