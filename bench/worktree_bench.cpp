// Agent worktrees against git started directly, side by side in one run:
// - create_worktree on a repository of 2,000 files against `git worktree add -b` run directly;
//   goal at most 1.3 times;
// - the conflict matrix of 8 collected worktrees (28 pairs) against the same 28 `git merge-tree`
//   runs from a shell loop; goal at most 1.2 times;
// - collecting a worktree of 20,000 files against `git add -A && git write-tree` in a twin
//   worktree with its own warm index; goal at most 2 times.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_git.hpp"
#include "db/database.hpp"
#include "git/worktree_conflicts.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_snapshot.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zuvo::git::RepoTrust;

void shell(const fs::path& folder, const std::string& script) {
  auto command = "cd '" + folder.string() + "' && " + script;
  if (std::system(command.c_str()) != 0) std::abort();
}

// git itself, no shell between: the floor for one git run.
void git_direct(const fs::path& folder, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", folder.string()});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "git", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// A repository of `folders` x 20 files with a bare-bones database and data folder beside it.
class BenchWorkspace {
 public:
  explicit BenchWorkspace(int folders) {
    use_bench_git_identity();
    std::string pattern = (fs::temp_directory_path() / "zuvo-worktree-bench-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(repo());
    for (int a = 0; a < folders; ++a) {
      auto folder = repo() / fmt::format("d{}", a);
      fs::create_directories(folder);
      for (int f = 0; f < 20; ++f) std::ofstream(folder / fmt::format("f{}.txt", f)) << a << "\n" << f << "\n";
    }
    std::ofstream(repo() / "shared.txt") << "x\ny\nz\n";
    // No automatic gc: its repack of the fresh objects would run in the background through the
    // first timings of whichever side comes first.
    shell(repo(), "git init -q -b main . && git config gc.auto 0 && git config maintenance.auto false && "
                  "git add -A && git commit -qm all");
    database_ = std::make_unique<zuvo::db::Database>(zuvo::db_open(root_ / "data" / "zuvo.db").value());
  }
  ~BenchWorkspace() {
    database_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path repo() const { return root_ / "repo"; }
  fs::path root() const { return root_; }
  zuvo::db::Database& database() { return *database_; }

  zuvo::git::Worktree create(const std::string& owner, const std::optional<std::string>& mission) {
    auto made = zuvo::git::create_worktree(
        *database_, {.folder = repo(), .data_dir = root_ / "data", .owner = owner, .mission_id = mission},
        RepoTrust::Trusted);
    if (!made) std::abort();
    return *made;
  }

 private:
  fs::path root_;
  std::unique_ptr<zuvo::db::Database> database_;
};

void BM_WorktreeCreate(benchmark::State& state) {
  BenchWorkspace workspace(100);
  std::optional<std::string> mission;
  for (auto _ : state) {
    auto made = workspace.create("Bench", mission);
    mission = made.mission_id;
  }
}

void BM_WorktreeAddDirect(benchmark::State& state) {
  BenchWorkspace workspace(100);
  fs::create_directories(workspace.root() / "direct");
  int n = 0;
  for (auto _ : state) {
    auto name = fmt::format("w{}", n++);
    git_direct(workspace.repo(), {"worktree", "add", "--quiet", "-b", "direct/" + name,
                                  (workspace.root() / "direct" / name).string(), "HEAD"});
  }
}

// 8 worktrees of one mission, each collected: four change the same line of shared.txt (six
// conflicting pairs), four add a file of their own.
struct Mission {
  BenchWorkspace workspace{20};
  std::string id;
  std::vector<std::string> snapshots;

  Mission() {
    std::optional<std::string> mission;
    for (int i = 0; i < 8; ++i) {
      auto made = workspace.create(fmt::format("agent {}", i), mission);
      mission = made.mission_id;
      fs::path folder(made.path);
      if (i < 4) {
        std::ofstream(folder / "shared.txt") << "x\n" << i << "\nz\n";
      } else {
        std::ofstream(folder / fmt::format("own{}.txt", i)) << i << "\n";
      }
      auto snapshot = zuvo::git::snapshot_worktree(workspace.database(), made.id, RepoTrust::Trusted);
      if (!snapshot) std::abort();
      snapshots.push_back(snapshot->commit);
    }
    id = *mission;
  }
};

Mission& mission() {
  static Mission instance;
  return instance;
}

void BM_ConflictMatrix(benchmark::State& state) {
  auto& m = mission();
  for (auto _ : state) {
    auto report = zuvo::git::mission_conflicts(m.workspace.database(), m.id, RepoTrust::Trusted);
    if (!report || report->checked.size() != 8 || report->pairs.size() != 6) state.SkipWithError("unexpected report");
    benchmark::DoNotOptimize(report);
  }
}

void BM_MergeTreeShellLoop(benchmark::State& state) {
  auto& m = mission();
  std::string pairs;
  for (std::size_t i = 0; i < m.snapshots.size(); ++i) {
    for (std::size_t j = i + 1; j < m.snapshots.size(); ++j) pairs += m.snapshots[i] + ":" + m.snapshots[j] + " ";
  }
  // merge-tree exits 1 on a conflict, which the loop must not take for a failure.
  auto script = "for p in " + pairs +
                "; do git merge-tree --write-tree --name-only --no-messages -z ${p%:*} ${p#*:} > /dev/null; "
                "[ $? -le 1 ] || exit 2; done";
  for (auto _ : state) shell(m.workspace.repo(), script);
}

// Two worktrees of 20,000 files with the same 200 changed and 200 new files, each index warm.
struct Collect {
  BenchWorkspace workspace{1000};
  zuvo::git::Worktree ours;
  zuvo::git::Worktree twin;

  Collect() : ours(workspace.create("ours", std::nullopt)), twin(workspace.create("twin", ours.mission_id)) {
    for (const auto* worktree : {&ours, &twin}) {
      fs::path folder(worktree->path);
      for (int a = 0; a < 1000; a += 5) {
        std::ofstream(folder / fmt::format("d{}/f0.txt", a), std::ios::app) << "changed\n";
        std::ofstream(folder / fmt::format("d{}/new.txt", a)) << "new\n";
      }
      shell(folder, "git status -s > /dev/null");
    }
    // One untimed round each, so neither side's timings include writing the new objects to the
    // store for the first time (whichever ran first would pay for both).
    if (!zuvo::git::snapshot_worktree(workspace.database(), ours.id, RepoTrust::Trusted)) std::abort();
    shell(twin.path, "git add -A && git write-tree > /dev/null");
  }
};

Collect& collect() {
  static Collect instance;
  return instance;
}

void BM_WorktreeCollect(benchmark::State& state) {
  auto& c = collect();
  for (auto _ : state) {
    auto snapshot = zuvo::git::snapshot_worktree(c.workspace.database(), c.ours.id, RepoTrust::Trusted);
    if (!snapshot || snapshot->files.size() != 400) state.SkipWithError("unexpected snapshot");
    benchmark::DoNotOptimize(snapshot);
  }
}

void BM_AddWriteTreeDirect(benchmark::State& state) {
  auto& c = collect();
  for (auto _ : state) shell(c.twin.path, "git add -A && git write-tree > /dev/null");
}

}  // namespace

BENCHMARK(BM_WorktreeCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_WorktreeAddDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_ConflictMatrix)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MergeTreeShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WorktreeCollect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_AddWriteTreeDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_MAIN();
