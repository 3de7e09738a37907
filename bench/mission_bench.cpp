// A whole mission end to end against its agents' own working time, side by side in one run:
//   - 12 independent tasks with maxParallel 1, each worker the fake `claude` (tests/fixtures/agents)
//     taking 2 s and writing one file, from approval to the mission done, against the sum of the
//     agents' own turn times as their result lines report them (duration_ms); goal at most 1.3;
//   - the same 12 tasks with maxParallel 4, against the sum over the waves of the longest agent
//     time in each wave of 4.
// The engine runs as in the program: a pass every composer tick on its own thread, and between
// ticks whenever the engine raises its wake, with a host that starts each agent as a stream-json
// session in its task's worktree. The same runs with passes on the tick alone show what the wake
// saves. The overhead per
// task is split from the mission log's times (worktree and agent start, agent start-up, the wait
// for the pass after the turn, verification, snapshot with the wait for the pass after it) and
// printed, with the integration at the end; so is the agents' time from their start to their
// result, which adds the fake agent's own interpreter start to its turn.
// Run: scripts/build bench && build/bench/mission_bench
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "agents/chat_registry.hpp"
#include "agents/stream_session.hpp"
#include "composer/delivery.hpp"
#include "bench_git.hpp"
#include "db/database.hpp"
#include "git/worktree_records.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "vantor/mission_control.hpp"
#include "vantor/pump.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kTasks = 12;
constexpr double kAgentSeconds = 2.0;

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void shell(const fs::path& folder, const std::string& script) {
  auto command = "cd '" + folder.string() + "' && " + script;
  if (std::system(command.c_str()) != 0) std::abort();
}

// What one agent's turn reported, and when its result reached the host.
struct TurnSeen {
  std::string task_key;
  std::int64_t duration_ms = 0;
  std::int64_t result_at_ms = 0;
};

// Starts each agent as the fake claude in its task's worktree; no corrections are needed here.
class SessionHost final : public vantor::MissionHost {
 public:
  SessionHost(db::SharedDatabase database, fs::path data_dir, fs::path root, fs::path claude)
      : database_(std::move(database)), data_dir_(std::move(data_dir)), root_(std::move(root)),
        claude_(std::move(claude)) {}
  ~SessionHost() override { agents::chat_sessions_stop_all(registry_); }

  db::SharedDatabase db() override { return database_; }
  fs::path data_dir() override { return data_dir_; }
  std::optional<fs::path> workspace_root() override { return root_; }
  bool workspace_trusted() override { return true; }

  Result<vantor::ChatStarted> start_chat(const vantor::ChatStart& start, vantor::LineHandler handler) override {
    std::string folder;
    {
      auto locked = database_->lock();
      auto row = git::worktree_by_id(*locked, start.worktree_id.value_or(""));
      if (!row) return fail(row.error());
      folder = row->path;
    }
    auto key = start.title.substr(std::string("VANTOR ").size(), 3);
    agents::StreamSpawnSpec launch;
    launch.program = claude_;
    launch.args = {"--print", "--output-format=stream-json", "--input-format=stream-json", "--verbose"};
    launch.cwd = folder;
    launch.agent_id = "claude";
    launch.title = start.title;
    launch.first_task = start.first_message;
    launch.observer = [this, key, handler = std::move(handler)](const agents::ChatEvent& event) {
      if (const auto* message = std::get_if<agents::ChatEvent::Message>(&event.value)) {
        const auto& data = *message->data;
        if (data.is_object() && data.value("type", "") == "result") {
          std::lock_guard lock(mutex_);
          turns_.push_back({key, data.value("duration_ms", std::int64_t{0}), wall_ms()});
        }
      }
      handler(event);
    };
    auto id = ++last_id_;
    auto started = agents::stream_session_spawn(registry_, id, std::move(launch), {});
    if (!started) return fail(started.error());
    return vantor::ChatStarted{std::nullopt, id};
  }

  Status send_chat(std::uint32_t, const std::string&) override {
    return fail(CommandError::internal("no corrections in this run"));
  }
  void stop_chat(std::uint32_t session_id, std::string_view stopped_by) override {
    (void)agents::stream_session_stop(registry_, session_id, stopped_by);
  }
  bool chat_info(std::uint32_t session_id) override {
    auto info = agents::stream_session_info(registry_, session_id);
    return info && info->running;
  }

  std::vector<TurnSeen> turns() {
    std::lock_guard lock(mutex_);
    return turns_;
  }

 private:
  db::SharedDatabase database_;
  fs::path data_dir_;
  fs::path root_;
  fs::path claude_;
  agents::ChatRegistry registry_;
  std::atomic<std::uint32_t> last_id_{0};
  std::mutex mutex_;
  std::vector<TurnSeen> turns_;
};

// A repository whose check is a quick shell script, its data folder, and the fake agent's script:
// each task's brief names it, and its turn takes 2 s and writes a file of its own.
class MissionWorkspace {
 public:
  MissionWorkspace() {
    ::signal(SIGPIPE, SIG_IGN);
    use_bench_git_identity();
    ::unsetenv("FAKE_AGENT_LOG");
    ::unsetenv("FAKE_AGENT_VARIANT");
    std::string pattern = (fs::temp_directory_path() / "zuvo-mission-bench-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(repo());
    for (int f = 0; f < 200; ++f) std::ofstream(repo() / fmt::format("src{}.txt", f)) << f << "\n";
    std::ofstream(repo() / "verify.sh") << "#!/bin/sh\nset -e\nfor f in t*.txt; do test -s \"$f\" || exit 1; done\n";
    shell(repo(), "chmod +x verify.sh && git init -q -b main . && git add -A && git commit -qm first");
    nlohmann::json script = nlohmann::json::object();
    for (int i = 1; i <= kTasks; ++i) {
      auto key = fmt::format("t{:02}", i);
      script["[VANTOR task " + key + "]"] = {{"delay", kAgentSeconds},
                                             {"write", {{key + ".txt", "work of " + key + "\n"}}},
                                             {"text", key + " is done"}};
    }
    std::ofstream(root_ / "script.json") << script.dump();
    ::setenv("FAKE_AGENT_SCRIPT", (root_ / "script.json").c_str(), 1);
    claude_ = fs::canonical("/proc/self/exe").parent_path() / "../../tests/fixtures/agents/bin/claude";
    if (const char* dir = std::getenv("FAKE_AGENTS_BIN")) claude_ = fs::path(dir) / "claude";
  }
  ~MissionWorkspace() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path repo() const { return root_ / "repo"; }
  fs::path root() const { return root_; }
  fs::path claude() const { return claude_; }

 private:
  fs::path root_;
  fs::path claude_;
};

MissionWorkspace& workspace() {
  static MissionWorkspace instance;
  return instance;
}

struct Run {
  double seconds = 0;
  std::vector<TurnSeen> turns;
  std::vector<missions::MissionEvent> events;  // oldest first
  std::vector<missions::MissionTask> tasks;
  std::int64_t approved_ms = 0;
  std::int64_t done_ms = 0;
};

// One mission of 12 independent tasks from approval to its end, the engine passing every tick.
Run run_mission(std::uint32_t max_parallel, bool woken, int number) {
  auto& space = workspace();
  auto data = space.root() / fmt::format("data{}", number);
  auto database = std::make_shared<db::Database>(db_open(data / "zuvo.db").value());
  auto host = std::make_shared<SessionHost>(database, data, space.repo(), space.claude());
  auto engine = std::make_shared<vantor::MissionEngine>();
  const std::string id = fmt::format("bench{}", number);
  {
    auto locked = database->lock();
    missions::Mission mission{.id = id, .repo_root = space.repo().string(), .folder = space.repo().string(),
                              .objective = "Write twelve files", .state = missions::MissionState::Ready,
                              .planner = "claude", .worker = "claude", .max_parallel = max_parallel,
                              .max_rounds = 0, .verify_command = "sh verify.sh", .verify_timeout_secs = 60,
                              .created_ms = static_cast<std::uint64_t>(wall_ms()),
                              .updated_ms = static_cast<std::uint64_t>(wall_ms())};
    if (!missions::mission_insert(*locked, mission)) std::abort();
    std::vector<missions::PlannedTask> plan;
    for (int i = 1; i <= kTasks; ++i) {
      auto key = fmt::format("t{:02}", i);
      plan.push_back({key, "Write " + key, "Write the file " + key + ".txt", {key + ".txt"}, {}});
    }
    if (!missions::mission_plan_store(*locked, id, plan, "claude")) std::abort();
  }

  std::atomic<bool> stop{false};
  // Woken: the engine's own thread, a pass after every tick and whenever the engine raises its wake
  // in between. Otherwise a loop that passes after every tick alone.
  std::thread pass;
  if (woken) {
    if (!engine->start(host, [](const std::string&) {})) std::abort();
  } else {
    pass = std::thread([&] {
      auto next_tick = Clock::now() + composer::kTick;
      while (!stop) {
        std::this_thread::sleep_until(next_tick);
        next_tick = Clock::now() + composer::kTick;
        vantor::vantor_pump(engine, host);
      }
    });
  }
  Run run;
  auto started = Clock::now();
  run.approved_ms = wall_ms();
  if (auto approved = vantor::mission_approve(*engine, *host, id, false); !approved) {
    std::cerr << "approval failed: " << approved.error().message() << '\n';
    std::abort();
  }
  missions::Mission mission;
  while (true) {
    {
      auto locked = database->lock();
      mission = missions::mission_get(*locked, id).value();
    }
    if (mission.state == missions::MissionState::Done || mission.state == missions::MissionState::Failed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  run.done_ms = wall_ms();
  stop = true;
  engine->stop();
  if (pass.joinable()) pass.join();
  if (mission.state != missions::MissionState::Done) {
    std::cerr << "the mission failed: " << mission.error.value_or("") << '\n';
    std::abort();
  }
  run.turns = host->turns();
  {
    auto locked = database->lock();
    run.events = missions::mission_events_newest(*locked, id, 500).value();
    run.tasks = missions::mission_tasks(*locked, id).value();
  }
  std::ranges::reverse(run.events);
  return run;
}

// The reference of a run: with maxParallel 1 the sum of the agents' times; with more, the longest
// agent time of each wave of `max_parallel` tasks, in start order, summed.
double reference_seconds(const Run& run, std::uint32_t max_parallel) {
  double total = 0;
  for (std::size_t wave = 0; wave < run.turns.size(); wave += max_parallel) {
    std::int64_t longest = 0;
    for (std::size_t i = wave; i < std::min(run.turns.size(), wave + max_parallel); ++i) {
      longest = std::max(longest, run.turns[i].duration_ms);
    }
    total += longest / 1000.0;
  }
  return total;
}

// Milliseconds of each step of each task, averaged, from the log's times and the agents' reports.
void print_split(const Run& run) {
  std::map<std::string, std::map<std::string, std::int64_t>> at;  // task id -> kind -> first time
  std::int64_t integrating = 0;
  for (const auto& event : run.events) {
    if (event.task_id) {
      at[*event.task_id].try_emplace(event.kind, static_cast<std::int64_t>(event.at_ms));
    } else if (event.kind == "integrating") {
      integrating = static_cast<std::int64_t>(event.at_ms);
    }
  }
  double start = 0, startup = 0, turn_time = 0, turn_wait = 0, verify = 0, collect = 0;
  int n = 0;
  for (const auto& task : run.tasks) {
    auto times = at[task.id];
    auto turn = std::ranges::find(run.turns, task.key, &TurnSeen::task_key);
    if (turn == run.turns.end() || !task.verification) continue;
    auto verification_ms = static_cast<std::int64_t>(task.verification->duration_ms);
    start += times["started"] - times["starting"];
    startup += turn->result_at_ms - times["started"] - turn->duration_ms;
    turn_time += turn->duration_ms;
    turn_wait += times["verifying"] - turn->result_at_ms;
    verify += verification_ms;
    collect += times["done"] - times["verifying"] - verification_ms;
    ++n;
  }
  if (n == 0) return;
  std::cout << fmt::format("    agents from their start to their result: {:.2f} s in all\n",
                           (startup + turn_time) / 1000.0);
  std::cout << fmt::format(
      "    per task (ms): worktree and agent start {:.0f}, agent start-up {:.0f}, pass wait after the turn {:.0f}, "
      "verification {:.0f}, snapshot and pass wait {:.0f}; integration and merged check {} ms\n",
      start / n, startup / n, turn_wait / n, verify / n, collect / n, run.done_ms - integrating);
}

// Arguments: maxParallel, and 1 for passes woken by the engine as the program runs them, 0 for
// passes on the tick alone (as before the wake, for comparison).
void BM_Mission(benchmark::State& state) {
  auto max_parallel = static_cast<std::uint32_t>(state.range(0));
  bool woken = state.range(1) != 0;
  static int number = 0;
  double mission_seconds = 0, reference = 0;
  for (auto _ : state) {
    auto run = run_mission(max_parallel, woken, ++number);
    mission_seconds += run.seconds;
    reference += reference_seconds(run, max_parallel);
    state.SetIterationTime(run.seconds);
    std::cout << fmt::format("  maxParallel {}, {}: mission {:.2f} s, reference {:.2f} s, ratio {:.3f}\n",
                             max_parallel, woken ? "woken passes" : "tick only", run.seconds,
                             reference_seconds(run, max_parallel), run.seconds / reference_seconds(run, max_parallel));
    print_split(run);
  }
  state.counters["mission_s"] = mission_seconds / static_cast<double>(state.iterations());
  state.counters["reference_s"] = reference / static_cast<double>(state.iterations());
  state.counters["ratio"] = mission_seconds / reference;
}

}  // namespace

BENCHMARK(BM_Mission)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
