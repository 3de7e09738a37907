// The git runner against git started directly, side by side in one run:
// - git_status on a repository of 50,000 files, with its answer written as the bridge writes it
//   (and its status run alone), against `git status --porcelain=v2 --branch -z
//   --untracked-files=all` read whole from a bare spawn; goal at most 1.25 times;
// - `rev-parse HEAD` through the runner against the same run from a bare spawn-and-read loop,
//   1,000 runs per iteration; goal at most 1.1 times.
// - the look-up of git on PATH, against the form it had (a path object per folder).
// Each case run alone after the others meets a different machine (page cache, other load): compare
// with --benchmark_enable_random_interleaving=true --benchmark_repetitions=4 and read the medians.
// Before those, `rev-parse HEAD` is also taken in alternated blocks (runner, bare, bare, runner, ...),
// each block's pair read as one ratio, the verdict their median, with the process's own CPU time
// and its children's per run beside them: --pairs=N blocks of 100 runs each side (10 by default).
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bridge/json_writer.hpp"
#include "git/runner.hpp"
#include "git/status.hpp"
#include "platform/program_lookup.hpp"
#include "platform/spawn.hpp"

namespace {

namespace fs = std::filesystem;

// 50 x 50 folders of 20 files, committed, with one file in forty changed and one in forty new.
class BenchRepo {
 public:
  BenchRepo() {
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    std::string pattern = (fs::temp_directory_path() / "zuvo-git-bench-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    for (int a = 0; a < 50; ++a) {
      for (int b = 0; b < 50; ++b) {
        auto folder = root_ / fmt::format("d{}/e{}", a, b);
        fs::create_directories(folder);
        for (int f = 0; f < 20; ++f) std::ofstream(folder / fmt::format("f{}.txt", f)) << a << b << f << "\n";
      }
    }
    run("git init -q -b main . && git add -A && git -c user.name=b -c user.email=b@b commit -qm all");
    for (int a = 0; a < 50; ++a) {
      for (int b = 0; b < 50; ++b) {
        std::ofstream(root_ / fmt::format("d{}/e{}/f0.txt", a, b), std::ios::app) << "changed\n";
        std::ofstream(root_ / fmt::format("d{}/e{}/new.txt", a, b)) << "new\n";
      }
    }
    run("git status -s > /dev/null");  // the index's stat data settles once, for both sides
  }
  ~BenchRepo() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  void run(const std::string& script) {
    auto command = "cd '" + root_.string() + "' && " + script;
    if (std::system(command.c_str()) != 0) std::abort();
  }
  fs::path root_;
};

const BenchRepo& repo() {
  static BenchRepo instance;
  return instance;
}

// git started with the same arguments, both pipes read to their end, reaped: the floor.
std::string bare_run(const fs::path& folder, const std::vector<std::string>& args) {
  static const auto git = zuvo::platform::find_on_path("git")->string();
  auto child = zuvo::platform::spawn_piped({.program = "git",
                                            .path = git,
                                            .args = args,
                                            .cwd = folder,
                                            .env = zuvo::platform::current_environment(),
                                            .pipe_stdin = false});
  if (!child) std::abort();
  // git writes little or nothing to standard error here, so reading the streams one after the
  // other cannot block.
  std::string out;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(child->stdout_fd.get(), buffer, sizeof buffer)) > 0) out.append(buffer, got);
  while ((got = ::read(child->stderr_fd.get(), buffer, sizeof buffer)) > 0) out.append(buffer, got);
  zuvo::platform::reap_child(child->pid);
  return out;
}

void BM_GitStatusRunner(benchmark::State& state) {
  const auto& root = repo().root();
  for (auto _ : state) {
    auto status = zuvo::git::git_status_all(std::span(&root, 1), zuvo::git::RepoTrust::Trusted);
    if (!status || status->size() != 1 || status->front().files.size() != 5000) state.SkipWithError("unexpected status");
    std::string answer;
    zuvo::bridge::append_json(answer, nlohmann::ordered_json(*status));
    benchmark::DoNotOptimize(answer);
  }
}

// The status run alone through the runner: git_status_read above also asks git for the top folder.
void BM_GitStatusRunOnly(benchmark::State& state) {
  const auto& root = repo().root();
  const std::vector<std::string> args = {"status", "--porcelain=v2", "--branch", "-z", "--untracked-files=all"};
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::git::run_git(root, args, zuvo::git::RepoTrust::Trusted));
}

void BM_GitStatusDirect(benchmark::State& state) {
  const auto& root = repo().root();
  const std::vector<std::string> args = {"-c", "core.quotepath=off", "-c", "color.ui=false", "status",
                                         "--porcelain=v2", "--branch", "-z", "--untracked-files=all"};
  for (auto _ : state) benchmark::DoNotOptimize(bare_run(root, args));
}

void BM_RevParse1000Runner(benchmark::State& state) {
  const auto& root = repo().root();
  const std::vector<std::string> args = {"rev-parse", "HEAD"};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(zuvo::git::run_git(root, args, zuvo::git::RepoTrust::Trusted));
  }
}

void BM_RevParse1000Bare(benchmark::State& state) {
  const auto& root = repo().root();
  const std::vector<std::string> args = {"-c", "core.quotepath=off", "-c", "color.ui=false", "rev-parse", "HEAD"};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(bare_run(root, args));
  }
}

// The runner's look-up of git on PATH, against the form it had: a path object per PATH folder and
// one per joined name.
void BM_LookUpGit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::platform::find_on_path("git"));
}

void BM_LookUpGitByFolderList(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zuvo::platform::find_program_in("git", zuvo::platform::path_folders(std::getenv("PATH"))));
  }
}

// CPU time in microseconds of this process (`who` RUSAGE_SELF) or of its reaped children.
double cpu_us(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

struct Block {
  double wall_us = 0;
  double self_us = 0;
  double children_us = 0;
};

template <typename Run>
Block time_block(int runs, Run run) {
  auto self = cpu_us(RUSAGE_SELF);
  auto children = cpu_us(RUSAGE_CHILDREN);
  auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  Block block;
  block.wall_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
  block.self_us = cpu_us(RUSAGE_SELF) - self;
  block.children_us = cpu_us(RUSAGE_CHILDREN) - children;
  return block;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `rev-parse HEAD` through the runner and from the bare loop in alternated blocks of 100 runs; the
// side that goes first changes from pair to pair.
void rev_parse_pairs(int pairs) {
  constexpr int kRuns = 100;
  const auto& root = repo().root();
  const std::vector<std::string> runner_args = {"rev-parse", "HEAD"};
  const std::vector<std::string> bare_args = {"-c", "core.quotepath=off", "-c", "color.ui=false", "rev-parse", "HEAD"};
  auto runner = [&] {
    auto out = zuvo::git::run_git(root, runner_args, zuvo::git::RepoTrust::Trusted);
    if (!out || out->status != 0 || out->stdout_bytes.size() != 41) std::abort();
  };
  auto bare = [&] {
    if (bare_run(root, bare_args).size() != 41) std::abort();
  };
  time_block(10, runner);  // both sides start warm
  time_block(10, bare);
  std::vector<double> ratios, runner_wall, bare_wall, runner_self, bare_self, runner_children, bare_children;
  for (int pair = 0; pair < pairs; ++pair) {
    Block ours, theirs;
    if (pair % 2 == 0) {
      ours = time_block(kRuns, runner);
      theirs = time_block(kRuns, bare);
    } else {
      theirs = time_block(kRuns, bare);
      ours = time_block(kRuns, runner);
    }
    ratios.push_back(ours.wall_us / theirs.wall_us);
    runner_wall.push_back(ours.wall_us / kRuns);
    bare_wall.push_back(theirs.wall_us / kRuns);
    runner_self.push_back(ours.self_us / kRuns);
    bare_self.push_back(theirs.self_us / kRuns);
    runner_children.push_back(ours.children_us / kRuns);
    bare_children.push_back(theirs.children_us / kRuns);
  }
  std::string each;
  for (auto ratio : ratios) each += fmt::format(" {:.2f}", ratio);
  fmt::print("rev-parse HEAD, {} alternated pairs of {} runs (medians, per run)\n", pairs, kRuns);
  fmt::print("runner:    {:7.1f} us wall, {:6.1f} us own CPU, {:6.1f} us git's CPU\n", median_of(runner_wall),
             median_of(runner_self), median_of(runner_children));
  fmt::print("bare loop: {:7.1f} us wall, {:6.1f} us own CPU, {:6.1f} us git's CPU\n", median_of(bare_wall),
             median_of(bare_self), median_of(bare_children));
  auto verdict = median_of(ratios);
  fmt::print("runner against the bare loop, median of the pairs (goal <= 1.1): {:.2f} ({}); each pair:{}\n", verdict,
             verdict <= 1.1 ? "met" : "not met", each);
}

}  // namespace

BENCHMARK(BM_LookUpGit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpGitByFolderList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GitStatusRunner)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GitStatusRunOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GitStatusDirect)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RevParse1000Runner)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RevParse1000Bare)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  int pairs = 10;
  if (argc > 1 && std::strncmp(argv[1], "--pairs=", 8) == 0) {
    pairs = std::max(0, std::atoi(argv[1] + 8));
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  if (pairs > 0) rev_parse_pairs(pairs);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
