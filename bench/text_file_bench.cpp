// Opening and saving a 50 MB text file the way the editor does (size check, binary sniff, UTF-8
// check; temporary file, fsync, rename) beside the reference: a plain read and a plain
// write-and-fsync of the same bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/support/temp_folder.hpp"
#include "common/utf8.hpp"
#include "filesystem/entry_at_path.hpp"
#include "filesystem/fd_io.hpp"
#include "filesystem/text_file.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// 50 MB of source-like text with some multi-byte characters.
std::string sample_text() {
  // One line is 56 bytes: each é takes two and the check mark three. The loop adds whole lines
  // only, so no character is cut in half: 892,857 lines give 49,999,992 bytes.
  const std::string line = "    let r\xC3\xA9sum\xC3\xA9 = compute(alpha, beta); // \xE2\x9C\x93 checked\n";
  std::string text;
  text.reserve(filesystem::kTextFileLimit);
  while (text.size() + line.size() <= 50'000'000) text += line;
  return text;
}

// Members initialize in declaration order and build on each other: roots needs folder, file needs
// roots, and the constructor body then writes text to file. Keep that order when adding fields.
struct Fixture {
  TempFolder folder;
  std::vector<std::filesystem::path> roots{std::filesystem::canonical(folder.path())};
  std::filesystem::path file = roots.front() / "big.txt";
  std::string text = sample_text();
  Fixture() {
    platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    (void)filesystem::write_all_at(fd.get(), text);
  }
};

// Built on the first call and shared by the benchmarks below. Each takes the reference before its
// loop, so generating and writing the text stays out of the timings.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_ReadTextFile(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto read = filesystem::read_text_at(f.roots, f.file.native());
    if (!read) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read->content.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_ReadReference(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    platform::UniqueFd fd(::open(f.file.c_str(), O_RDONLY | O_CLOEXEC));
    auto bytes = filesystem::read_up_to(fd.get(), filesystem::kTextFileLimit + 1, f.text.size());
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_SaveTextFile(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    // The same text goes back each time, so later passes find the same content. The fixture holds
    // a path, not a descriptor, so a rename that replaces the file does not leave it on the old
    // one.
    auto saved = filesystem::write_text_file(f.file, f.text, filesystem::TextEncoding::Utf8, std::nullopt);
    if (!saved) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_SaveReference(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    // No O_CREAT, as the fixture has already made the file. O_TRUNC empties it in place, so each
    // pass writes all the bytes again.
    platform::UniqueFd fd(::open(f.file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    (void)filesystem::write_all_at(fd.get(), f.text);
    ::fsync(fd.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// The UTF-8 check on its own, as reading uses it, beside the byte-at-a-time check.
void BM_Utf8Check(benchmark::State& state) {
  auto& f = fixture();
  // The sample is valid, so the check cannot stop early and has to cover the whole text.
  for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8(f.text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_Utf8CheckScalar(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8_scalar(f.text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

BENCHMARK(BM_ReadTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReference)->Unit(benchmark::kMillisecond);
// Without UseRealTime the library works out the byte rate from CPU time, so waiting in fsync shows
// in the wall time but not in that rate.
BENCHMARK(BM_SaveTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8CheckScalar)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuvo

BENCHMARK_MAIN();
