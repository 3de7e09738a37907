// The cost of a durable commit beside the ordinary one, in one run, on a database file made as the
// program makes it (WAL, synchronous = NORMAL): an audit row, a queued composer message and a trust
// decision, each committed plainly and with the log synced (db::DurableWrites).
// The folder is the system's temporary folder unless ZUVO_BENCH_DIR names one (put it on the
// disk that holds the data folder: a sync costs what that disk makes it cost).
// Run: scripts/build bench && build/bench/durability_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "db/durable_writes.hpp"
#include "bench_files.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

// A fresh database per benchmark, removed with its side files afterwards.
struct Store {
  fs::path folder = bench::bench_folder("durability_bench");
  std::unique_ptr<db::Connection> connection = std::make_unique<db::Connection>(db_open(folder / "zuvo.db").value());
  ~Store() {
    connection.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

enum class Write { AuditRow, QueuedMessage, TrustDecision };

bool write_once(db::Connection& connection, Write write, std::int64_t n) {
  switch (write) {
    case Write::AuditRow:
      return audit_log_insert(connection, "user", "git.commit", "/w/repo", fmt::format("commit {}", n)).has_value();
    case Write::QueuedMessage:  // the store's insert, without the durability its function adds
      return connection
          .exec(fmt::format("INSERT INTO composer_messages (target, text, position, state, interrupt, created_ms, "
                            "updated_ms) VALUES ('pane', 'message {0}', {0}, 'pending', 0, {0}, {0})",
                            n))
          .has_value();
    case Write::TrustDecision:
      return connection
          .exec(fmt::format("INSERT INTO workspace_trust (path, trusted, updated_ms) VALUES ('/w/{}', {}, {}) "
                            "ON CONFLICT(path) DO UPDATE SET trusted = excluded.trusted, updated_ms = excluded.updated_ms",
                            n % 16, n % 2, n))
          .has_value();
  }
  return false;
}

void run(benchmark::State& state, Write write, bool durable) {
  Store store;
  std::int64_t n = 0;
  for (auto _ : state) {
    std::optional<db::DurableWrites> synced;
    if (durable) synced.emplace(*store.connection);
    if (!write_once(*store.connection, write, ++n)) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AuditRowNormal(benchmark::State& s) { run(s, Write::AuditRow, false); }
void BM_AuditRowFull(benchmark::State& s) { run(s, Write::AuditRow, true); }
void BM_QueuedMessageNormal(benchmark::State& s) { run(s, Write::QueuedMessage, false); }
void BM_QueuedMessageFull(benchmark::State& s) { run(s, Write::QueuedMessage, true); }
void BM_TrustDecisionNormal(benchmark::State& s) { run(s, Write::TrustDecision, false); }
void BM_TrustDecisionFull(benchmark::State& s) { run(s, Write::TrustDecision, true); }

BENCHMARK(BM_AuditRowNormal)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_AuditRowFull)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_QueuedMessageNormal)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_QueuedMessageFull)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TrustDecisionNormal)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TrustDecisionFull)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
