// The verification runner beside a bare spawn loop, in one run: `true` through run_verification
// (environment copy, marker, pidfd, output collection, leftover check) against `sh -c true`
// started with spawn_piped, its pipes read to the end and the child reaped. Goal: at most 1.2x.
// Run: scripts/build bench && build/bench/verification_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "platform/spawn.hpp"
#include "verifier/verification.hpp"

namespace {

using namespace zuvo;

void BM_RunVerificationTrue(benchmark::State& state) {
  verifier::VerificationRequest request{"true", std::filesystem::temp_directory_path(), 60};
  for (auto _ : state) {
    auto outcome = verifier::run_verification(request);
    if (!outcome.passed) state.SkipWithError("true did not pass");
  }
}

void BM_BareSpawnShTrue(benchmark::State& state) {
  platform::PipedSpawnRequest request{.program = "sh",
                                      .path = "/bin/sh",
                                      .args = {"-c", "true"},
                                      .cwd = std::filesystem::temp_directory_path(),
                                      .env = platform::current_environment(),
                                      .pipe_stdin = false};
  for (auto _ : state) {
    auto child = platform::spawn_piped(request);
    if (!child) {
      state.SkipWithError("spawn failed");
      break;
    }
    char buffer[4096];
    for (auto* fd : {&child->stdout_fd, &child->stderr_fd}) {
      while (::read(fd->get(), buffer, sizeof buffer) > 0) {
      }
    }
    platform::reap_child(child->pid);
  }
}

BENCHMARK(BM_RunVerificationTrue)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSpawnShTrue)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
