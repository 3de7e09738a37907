// What the nesting check costs the bridge, side by side in one run: parsing request bodies as the
// bridge did before (nlohmann alone) against the check followed by the same parse, for a small
// command's arguments, a saved 1 MiB text (one long string with escapes) and a 1 MiB structured
// value (many short strings and numbers).
// Run: scripts/build bench && build/bench/json_depth_bench
#include <benchmark/benchmark.h>

#include <string>

#include "common/json_depth.hpp"

namespace {

std::string small_args() { return R"({"id":7,"data":"ls -la\n","cols":120,"rows":40})"; }

std::string saved_text() {
  std::string line = R"(    for (auto& item : items) { total += item.size(); }  // \"quoted\" and a tab\t\n)";
  std::string text = R"({"path":"/work/app/src/main.cpp","content":")";
  while (text.size() < (1u << 20)) text += line;
  return text + "\"}";
}

std::string structured() {
  std::string text = "[";
  for (int i = 0; text.size() < (1u << 20); ++i) {
    text += R"({"name":"entry)" + std::to_string(i) + R"(","size":)" + std::to_string(i * 37) +
            R"(,"kind":"file","children":[1,2,3]},)";
  }
  text.back() = ']';
  return text;
}

const std::string& body(int which) {
  static const std::string bodies[] = {small_args(), saved_text(), structured()};
  return bodies[which];
}

void BM_Parse_Alone(benchmark::State& state) {
  const auto& text = body(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Parse_WithDepthCheck(benchmark::State& state) {
  const auto& text = body(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::json_parse_bounded(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DepthCheck_Alone(benchmark::State& state) {
  const auto& text = body(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::json_depth_within(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// 0: small arguments, 1: a saved text, 2: a structured value.
BENCHMARK(BM_Parse_Alone)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Parse_WithDepthCheck)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_DepthCheck_Alone)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
