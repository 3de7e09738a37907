// Plugin install beside `cp -a` of the same folder (5000 small files), and the skills listing
// beside `find` piped to `cat` of every SKILL.md over the same folders (500 user skills and 20
// plugins of 10 skills each), in one run.
// Run: scripts/build bench plugins_bench && build/bench/plugins_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/install.hpp"
#include "plugins/skills.hpp"
#include "bench_files.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

// The parent folders come first because ofstream creates none. The temporary stream closes at the
// end of its statement, so the bytes are written out before the next call.
void put_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// extra is raw JSON placed after the version, so it must bring its own leading comma. Nothing is
// escaped: an id with a quote in it would break the manifest.
std::string manifest(const std::string& id, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "name": "Bench", "version": "1.0.0")" + extra + "}";
}

std::string skill_md(const std::string& name) {
  return "---\nname: " + name + "\ndescription: Does " + name + " the careful way\n---\n" +
         std::string(1200, 'x') + "\n";
}

// Both trees lie under folder, which must stay the first member because the initializers of source
// and listed read it.
struct Fixture {
  fs::path folder = bench::bench_folder("plugins_bench");
  fs::path source = folder / "source/bench.big";  // 5000 files with the manifest
  plugins::PluginFolders listed = plugins::PluginFolders::in_data_folder(folder / "listed");

  Fixture() {
    put_file(source / "zuvoforge-plugin.json", manifest("bench.big"));
    // Counting starts at 1 because the manifest is the first of the 5000 files. File 27, for
    // example, goes to assets/27 and holds 227 times the letter b; sizes run from 200 to 999
    // bytes.
    for (int i = 1; i < 5000; ++i) {
      put_file(source / ("assets/" + std::to_string(i % 50)) / ("file-" + std::to_string(i) + ".txt"),
               std::string(200 + i % 800, 'a' + i % 26));
    }
    for (int i = 0; i < 500; ++i) {
      auto name = "skill-" + std::to_string(i);
      put_file(listed.skills_dir / name / "SKILL.md", skill_md(name));
      put_file(listed.skills_dir / name / "notes.txt", "notes");
    }
    // 20 plugins of 10 skills add 200 to the 500 user skills, the 700 that BM_SkillsList expects.
    // The names skill-0 to skill-9 recur in each plugin and among the user skills, so that total
    // holds only while equal names are all listed.
    for (int p = 0; p < 20; ++p) {
      auto id = "bench.p" + std::to_string(p);
      put_file(listed.plugins_dir / id / "zuvoforge-plugin.json", manifest(id, R"(, "contributes": {"skills": "skills"})"));
      for (int s = 0; s < 10; ++s) {
        auto name = "skill-" + std::to_string(s);
        put_file(listed.plugins_dir / id / "skills" / name / "SKILL.md", skill_md(name));
        put_file(listed.plugins_dir / id / "skills" / name / "notes.txt", "notes");
      }
    }
  }
  ~Fixture() { fs::remove_all(folder); }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// Each round starts without the target, as a first install does; the removal is not timed.
void BM_PluginInstall(benchmark::State& state) {
  auto plugins_dir = fixture().folder / "installed";
  for (auto _ : state) {
    state.PauseTiming();
    // Without this the second round would install over the result of the first.
    fs::remove_all(plugins_dir);
    state.ResumeTiming();
    auto record = plugins::install_plugin_folder(fixture().source.string(), plugins_dir);
    if (!record) state.SkipWithError(record.error().message().c_str());
  }
  fs::remove_all(plugins_dir);
}

// The target has to be gone before each round: cp -a into an existing folder would put the copy
// inside it, as copied/bench.big, and from then on measure something else.
void BM_CpA(benchmark::State& state) {
  auto target = fixture().folder / "copied";
  std::string command = "cp -a " + fixture().source.string() + " " + target.string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp -a failed");
  }
  fs::remove_all(target);
}

void BM_SkillsList(benchmark::State& state) {
  for (auto _ : state) {
    auto skills = plugins::list_skills(fixture().listed, std::nullopt);
    // A change to the counts in Fixture must be repeated here, or each round is reported as an
    // error.
    if (skills.size() != 700) state.SkipWithError("not 700 skills");
    benchmark::DoNotOptimize(skills);
  }
}

void BM_FindCat(benchmark::State& state) {
  const auto& listed = fixture().listed;
  // The zero-separated names keep a path with spaces whole between find and cat.
  std::string command = "find " + listed.skills_dir.string() + " " + listed.plugins_dir.string() +
                        " -name SKILL.md -print0 | xargs -0 cat > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | cat failed");
  }
}

// Wall time is used because the work of cp, find and cat happens in child processes, which the CPU
// time of this process leaves out.
BENCHMARK(BM_PluginInstall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkillsList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindCat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
