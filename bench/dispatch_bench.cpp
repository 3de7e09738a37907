// The in-process cost of dispatching `prefs_get` (argument decoding, key check, state lookup,
// answer) beside the reference: a bare read of the same preference through the store.
#include <benchmark/benchmark.h>

#include "state/app_state.hpp"
#include "db/database.hpp"
#include "db/settings_store.hpp"
#include "../tests/support/temp_folder.hpp"
#include "commands/dispatcher.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// Members are destroyed in reverse order, so the folder outlives this struct's references to the
// state and the app.
struct Fixture {
  TempFolder folder;
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  commands::Handler prefs_get = nullptr;

  Fixture() {
    state->db = std::make_shared<db::Database>(db_open(folder.path() / kDatabaseFileName).value());
    auto connection = state->db->lock();
    // Together with the key written below, the scope holds 21 entries, so a read of one preference
    // happens among others: i = 3 stores "pane.3" as {"width": 3}.
    for (int i = 0; i < 20; ++i) {
      (void)settings_write(*connection, "prefs", "pane." + std::to_string(i), nlohmann::json{{"width", i}});
    }
    (void)settings_write(*connection, "prefs", "exthost.machineId", "0f4c2a9e");
    app->manage(state);
    // The handler is looked up by name once here, which keeps the search through the bindings out
    // of the timed loop.
    for (const auto& binding : commands::all_bindings()) {
      if (binding.name == "prefs_get") prefs_get = binding.handler;
    }
  }
};

// Built on the first call and shared, so both benchmarks read the same database and setup stays
// untimed.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_PrefsGetDispatched(benchmark::State& state) {
  auto& f = fixture();
  const commands::Invocation invocation{"prefs_get", {{"key", "exthost.machineId"}}, std::nullopt, {}};
  for (auto _ : state) {
    auto answer = commands::Dispatcher::run_handler(f.app, f.prefs_get, invocation);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_PrefsGetDispatched);

void BM_PrefsGetBareStore(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    // The lock is taken anew each pass and held to the end of this statement; the find runs after
    // its release.
    auto scope = settings_read_scope(*f.state->db->lock(), "prefs");
    auto value = scope->find("exthost.machineId");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_PrefsGetBareStore);

}  // namespace
}  // namespace zuvo

BENCHMARK_MAIN();
