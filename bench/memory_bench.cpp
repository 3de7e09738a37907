// The memory's text rule against a bare RE2 scan of the same texts with the nine expressions, and
// launch preparation with 600 memory entries in its scopes against none, side by side in one run.
// Goals: the text rule at most 2 times the bare scan; the entries add under 5 ms to a launch.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "db/database.hpp"
#include "db/sqlite.hpp"
#include "db/migrations.hpp"
#include "memory/memory_store.hpp"
#include "memory/preamble.hpp"
#include "memory/redaction.hpp"

namespace {

using namespace zuvo;

// 10,000 texts of 2,000 characters of prose; every third holds a token, a key and a password.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = [] {
    std::mt19937 random(7);
    const char* words[] = {"build", "the", "parser", "with", "npm", "tests", "run", "before", "merge", "docs"};
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) {
      std::string text;
      if (i % 3 == 0) text = "token ghp_a1B2c3D4e5F6g7H8i9J0a1B2c3D4e5F6 key AKIAIOSFODNN7EXAMPLE password=hunter2hunter ";
      while (text.size() < 2000) {
        text += words[random() % 10];
        text += ' ';
      }
      text.resize(2000);
      out.push_back(std::move(text));
    }
    return out;
  }();
  return all;
}

void BM_MemoryTextRule(benchmark::State& state) {
  (void)texts();  // built outside the timing
  for (auto _ : state) {
    for (const auto& text : texts()) benchmark::DoNotOptimize(memory::memory_clean_text(text));
  }
}
BENCHMARK(BM_MemoryTextRule)->Unit(benchmark::kMillisecond);

// The same expressions, compiled once, finding every match without replacing anything.
void BM_BareRe2Scan(benchmark::State& state) {
  std::vector<std::unique_ptr<RE2>> compiled;
  for (const auto& expression : memory::redaction_expressions()) compiled.push_back(std::make_unique<RE2>(expression));
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& text : texts()) {
      for (const auto& regex : compiled) {
        re2::StringPiece input(text);
        while (RE2::FindAndConsume(&input, *regex)) ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BareRe2Scan)->Unit(benchmark::kMillisecond);

std::unique_ptr<db::Database> database_with(int entries) {
  auto connection = db::Connection::open_memory().value();
  for (std::uint32_t n = 1; n <= migrations().size(); ++n) (void)run_migration(connection, n, migrations()[n - 1]);
  auto database = std::make_unique<db::Database>(std::move(connection));
  auto locked = database->lock();
  for (int i = 0; i < entries; ++i) {
    auto scope = i % 3 == 0 ? memory::MemoryScope::Workspace : i % 3 == 1 ? memory::MemoryScope::Agent : memory::MemoryScope::Mission;
    const char* id = i % 3 == 0 ? "/home/u/project" : i % 3 == 1 ? "1" : "mission-1";
    (void)memory::memory_insert(*locked, scope, id, memory::MemoryKind::Note, "user",
                                "Entry " + std::to_string(i) + ": run the tests with npm test before every merge.");
  }
  return database;
}

void preamble_for(benchmark::State& state, int entries) {
  auto database = database_with(entries);
  for (auto _ : state) {
    auto locked = database->lock();
    benchmark::DoNotOptimize(memory::memory_preamble(*locked, std::string("/home/u/project"), 1, std::string("mission-1"), 6000));
  }
}
void BM_LaunchPreambleNone(benchmark::State& state) { preamble_for(state, 0); }
void BM_LaunchPreamble600(benchmark::State& state) { preamble_for(state, 600); }
BENCHMARK(BM_LaunchPreambleNone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaunchPreamble600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
