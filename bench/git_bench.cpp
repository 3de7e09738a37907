// The git runner against git started directly, side by side in one run:
// - git_status on a repository of 50,000 files, with its answer written as the bridge writes it
//   (and its status run alone), against `git status --porcelain=v2 --branch -z
//   --untracked-files=all` read whole from a bare spawn; goal at most 1.25 times;
// - `rev-parse HEAD` through the runner against the same run from a bare spawn-and-read loop,
//   1,000 runs per iteration; goal at most 1.1 times.
// - the look-up of git on PATH, against the form it had (a path object per folder).
// Each case run alone after the others meets a different machine (page cache, other load): compare
// with --benchmark_enable_random_interleaving=true --benchmark_repetitions=4 and read the medians.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_LookUpGit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpGitByFolderList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GitStatusRunner)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GitStatusRunOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GitStatusDirect)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RevParse1000Runner)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RevParse1000Bare)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
