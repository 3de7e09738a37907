// In-process time of the setup sequence: an empty data folder (every migration runs) beside a
// database that already holds 100,000 audit rows (opened as it is, then repaired).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "app/startup.hpp"
#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "../tests/support/temp_folder.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

constexpr int kAuditRows = 100'000;

void run_setup(benchmark::State& state, const std::filesystem::path& data_dir) {
  ::setenv("ZUVO_DATA_DIR", data_dir.c_str(), 1);
  state.PauseTiming();
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  state.ResumeTiming();
  auto started = setup(app, StartArgs{});
  if (!started) state.SkipWithError("setup failed");
  state.PauseTiming();
  started = std::unexpected(EarlyExit{0});  // lets go of the instance lock
  app.reset();
  state.ResumeTiming();
}

void BM_SetupEmptyDataFolder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<TempFolder>();
    state.ResumeTiming();
    run_setup(state, folder->path());
    state.PauseTiming();
    folder.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetupEmptyDataFolder)->Unit(benchmark::kMillisecond);

void BM_SetupWith100kAuditRows(benchmark::State& state) {
  TempFolder folder;
  {
    auto connection = db_open(folder.path() / kDatabaseFileName);
    if (!connection) {
      state.SkipWithError("database not made");
      return;
    }
    (void)db::in_transaction(*connection, [&]() -> Status {
      for (int i = 0; i < kAuditRows; ++i) {
        if (auto row = audit_log_insert(*connection, "user", "terminal.spawn", std::to_string(i), "bench"); !row) return row;
      }
      return {};
    });
  }
  for (auto _ : state) run_setup(state, folder.path());
}
BENCHMARK(BM_SetupWith100kAuditRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuvo

BENCHMARK_MAIN();
