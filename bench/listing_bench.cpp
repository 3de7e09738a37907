// Listing a tree of 100,000 files: fs_list_files's walker against `rg --files` with the same
// options on one thread, side by side in one run. Goal: at most 1.5 times ripgrep's time.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "indexing/listing.hpp"

namespace {

// 10 x 10 x 10 folders of 100 files each, a few ignore files and ignored files among them.
class BenchTree {
 public:
  BenchTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-listing-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::ofstream(root_ / ".gitignore") << "*.log\n/build/\n# generated\n*.tmp\n!keep.tmp\n";
    for (int a = 0; a < 10; ++a) {
      for (int b = 0; b < 10; ++b) {
        for (int c = 0; c < 10; ++c) {
          auto folder = root_ / fmt::format("a{}/b{}/c{}", a, b, c);
          std::filesystem::create_directories(folder);
          if (c == 0) std::ofstream(folder / ".gitignore") << "*.o\n";
          for (int f = 0; f < 100; ++f) {
            const char* extension = f % 10 == 0 ? "log" : f % 10 == 1 ? "o" : "rs";
            std::ofstream(folder / fmt::format("file{}.{}", f, extension));
          }
        }
      }
    }
  }
  ~BenchTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

const BenchTree& tree() {
  static BenchTree instance;
  return instance;
}

void BM_FsListFilesWalker(benchmark::State& state) {
  const auto& root = tree().root();
  std::size_t files = 0;
  for (auto _ : state) {
    auto list = zuvo::indexing::list_files({root}, zuvo::indexing::kMaxFileLimit);
    files = list->files.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_RipgrepFilesOneThread(benchmark::State& state) {
  std::string command = "cd '" + tree().root().string() +
                        "' && rg --files --hidden --no-require-git --no-ignore-global -g '!.git' -j1 > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("rg failed");
  }
}

BENCHMARK(BM_FsListFilesWalker)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RipgrepFilesOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
