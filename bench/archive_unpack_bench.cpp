// The safe unpacker beside `unzip -q -d` on the same archive, in one run: material-icon-theme (many
// small files), a synthetic package of the same shape, and a few large files (100 MB, a bundled
// language server's shape).
// Run: scripts/build bench && build/bench/archive_unpack_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/unpack_zip.hpp"
#include "bench_files.hpp"
#include "peer_package.hpp"
#include "../tests/archive/zip_builder.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

// The three archives are built once and shared by the benchmarks below. `folder` must stay the
// first member, since the initialisers of the archive paths use it; the destructor removes it with
// everything the runs left inside.
struct Fixture {
  fs::path folder = bench::bench_folder("archive_unpack_bench");
  fs::path small_files = folder / "small-files.zip";
  fs::path large_files = folder / "large-files.zip";
  fs::path material = folder / "material-icon-theme.zip";
  bool has_material = false;
  Fixture() {
    auto real = bench::material_icon_theme_entries();
    has_material = !real.empty();
    // Without the real package no file is written at `material`, and the exists check in the
    // runners then skips that pair.
    if (has_material) testing::build_zip(material, real);
    // A fixed seed gives the same file contents in every run, so timings of separate runs stay
    // comparable.
    std::mt19937 random(7);
    std::vector<testing::ZipEntry> entries{{"extension/package.json", "{\"name\":\"icons\"}"}};
    for (int i = 0; i < 1200; ++i) {
      // Sizes run from 1500 to 2199 bytes and start over at i = 700; the 1200 icons come to about
      // 2.2 MB.
      entries.push_back({"extension/icons/icon-" + std::to_string(i) + ".svg", bench::sample_bytes(1500 + i % 700, random)});
    }
    testing::build_zip(small_files, entries);
    entries = {{"extension/package.json", "{\"name\":\"server\"}"}};
    for (int i = 0; i < 4; ++i) {
      // 25 << 20 is 26,214,400 bytes, so the four parts make 100 MiB before compression.
      entries.push_back({"extension/server/part-" + std::to_string(i) + ".bin", bench::sample_bytes(25 << 20, random)});
    }
    testing::build_zip(large_files, entries);
  }
  ~Fixture() { fs::remove_all(folder); }
};

// Built on the first call, which the wrappers make while evaluating the archive argument, so the
// building stays outside the timed loop.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void unpack_with_unpacker(benchmark::State& state, const fs::path& archive) {
  if (!fs::exists(archive)) return state.SkipWithError("tests/peers is not installed (scripts/setup)");
  auto target = fixture().folder / "out";
  for (auto _ : state) {
    // Clearing the last output is timed here and in the unzip loop alike, so it weighs on both
    // sides.
    fs::remove_all(target);
    auto summary = archive::unpack_zip(archive, target, {.root = "extension"});
    if (!summary) state.SkipWithError(summary.error().message().c_str());
  }
  fs::remove_all(target);
}

void unpack_with_unzip(benchmark::State& state, const fs::path& archive) {
  if (!fs::exists(archive)) return state.SkipWithError("tests/peers is not installed (scripts/setup)");
  auto target = fixture().folder / "out";
  // -o keeps unzip from stopping to ask about existing files. The time includes starting a shell
  // and the unzip process.
  std::string command = "unzip -q -o " + archive.string() + " -d " + target.string();
  for (auto _ : state) {
    fs::remove_all(target);
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  fs::remove_all(target);
}

void BM_UnpackMaterialIconTheme(benchmark::State& state) { unpack_with_unpacker(state, fixture().material); }
void BM_UnzipMaterialIconTheme(benchmark::State& state) { unpack_with_unzip(state, fixture().material); }
void BM_UnpackSmallFiles(benchmark::State& state) { unpack_with_unpacker(state, fixture().small_files); }
void BM_UnzipSmallFiles(benchmark::State& state) { unpack_with_unzip(state, fixture().small_files); }
void BM_UnpackLargeFiles(benchmark::State& state) { unpack_with_unpacker(state, fixture().large_files); }
void BM_UnzipLargeFiles(benchmark::State& state) { unpack_with_unzip(state, fixture().large_files); }

// Wall-clock time is needed for a fair pair: unzip works in a child process, whose CPU time this
// process's own clock does not count.
BENCHMARK(BM_UnpackMaterialIconTheme)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipMaterialIconTheme)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
