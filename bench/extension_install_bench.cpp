// A whole extension install from the loopback registry (record, digest file, streamed download with
// its SHA-256, unpacking, marker, swap into place) beside the shell's reference on the same package
// from the same server: `curl -so f.vsix URL && sha256sum f.vsix && unzip -q f.vsix -d dir`. Three
// packages: material-icon-theme (many small files), a synthetic one of that shape, and a 100 MB one
// of few large files (a bundled language server's shape). The registry is tests/fixtures/registry.
// Run: scripts/build bench extension_install_bench && build/bench/extension_install_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_files.hpp"
#include "peer_package.hpp"
#include "extensions/installer.hpp"
#include "extensions/service.hpp"
#include "../tests/archive/zip_builder.hpp"
#include "../tests/support/python_peer.hpp"
#include "../tests/support/sha256_file.hpp"

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

// Names the synthetic packages' namespace and is the default for publish(), package_url() and both
// install functions, so the manifest, the routes and the requested id agree without passing it.
constexpr const char* kPublisher = "bench";
// The real package names itself by its own publisher, which the installer checks.
constexpr const char* kMaterialPublisher = "PKief";
constexpr const char* kMaterial = "material-icon-theme";

// The two entries a synthetic package starts with. Publisher, name and version here must match the
// record that publish() writes and the 1.0.0 in its paths, so a version change has to be made in
// all of them.
std::vector<testing::ZipEntry> package_entries(const std::string& name) {
  nlohmann::json manifest = {{"publisher", kPublisher}, {"name", name}, {"version", "1.0.0"}};
  return {{"extension.vsixmanifest", "<PackageManifest/>"}, {"extension/package.json", manifest.dump()}};
}

struct Fixture {
  fs::path folder = bench::bench_folder("extension_install_bench");
  // Built from folder, so it has to stay declared after it: members are initialised in declaration
  // order.
  fs::path script = folder / "routes.json";
  std::unique_ptr<testing::PythonPeer> registry;
  std::string api;
  nlohmann::json routes = nlohmann::json::object();
  extensions::ExtensionService service;

  Fixture() {
    // The server starts on an empty route table because the real routes contain its own port,
    // known only once it runs. The constructor's last statement replaces this file.
    std::ofstream(script) << R"({"routes": {}})";
    registry = std::make_unique<testing::PythonPeer>(ZUVO_SOURCE_DIR "/tests/fixtures/registry/fake_registry.py",
                                                     std::vector<std::string>{"--script", script.string(), "--log", (folder / "log.jsonl").string()},
                                                     "the fake registry");
    api = "http://127.0.0.1:" + registry->port() + "/api";
    service.extensions_dir = folder / "extensions";
    service.base_url = api;

    // A fixed seed gives the same number sequence in every run. Both synthetic packages draw from
    // this one generator, so changing the small files also changes the bytes of the large ones.
    std::mt19937 random(7);
    auto small = package_entries("small-files");
    for (int i = 0; i < 1200; ++i) {
      // Sizes run from 1500 to 2199 bytes and then repeat: i = 699 asks for 2199, i = 700 for 1500
      // again. The 1200 icons come to about 2.2 MB before packing.
      small.push_back({"extension/icons/icon-" + std::to_string(i) + ".svg", bench::sample_bytes(1500 + i % 700, random)});
    }
    publish("small-files", small);
    auto large = package_entries("large-files");
    for (int i = 0; i < 4; ++i) {
      // 25 << 20 is 26,214,400 bytes, so the four parts make 104,857,600 bytes together.
      large.push_back({"extension/server/part-" + std::to_string(i) + ".bin", bench::sample_bytes(25 << 20, random)});
    }
    publish("large-files", large);
    // Without the real package nothing is published under its name, and the absent .vsix in the
    // folder is what the install functions test before they skip.
    if (auto real = bench::material_icon_theme_entries(); !real.empty()) publish(kMaterial, real, kMaterialPublisher);
    // The temporary stream closes at the end of this statement, so the full table is on disk
    // before the first benchmark sends a request.
    std::ofstream(script) << nlohmann::json{{"routes", routes}}.dump();
  }
  ~Fixture() {
    // The server goes first, while the packages it serves and its log still exist. Left to the
    // member's own destructor, it would stop only after the folder was removed.
    registry.reset();
    fs::remove_all(folder);
  }

  std::string package_url(const std::string& name, const std::string& ns = kPublisher) const { return api + "/" + ns + "/" + name + "/1.0.0/file/package.vsix"; }

  // Packs the entries and adds three routes in memory: the record, the package and its digest.
  // They reach the server only when the constructor writes the table, so a call after that would
  // have no effect.
  void publish(const std::string& name, const std::vector<testing::ZipEntry>& entries, const std::string& ns = kPublisher) {
    auto file = folder / (name + ".vsix");
    testing::build_zip(file, entries);
    // The record carries full URLs with host and port, while the route keys below are paths alone,
    // such as /api/bench/small-files/1.0.0/file/package.vsix.
    std::string files = api + "/" + ns + "/" + name + "/1.0.0/file/";
    nlohmann::json record = {{"namespace", ns}, {"name", name}, {"version", "1.0.0"}, {"targetPlatform", "universal"},
                             {"files", {{"download", files + "package.vsix"}, {"sha256", files + "package.sha256"}}}};
    std::string base = "/api/" + ns + "/" + name;
    routes[base + "/linux-x64"] = {{{"json", record}}};
    routes[base + "/1.0.0/file/package.vsix"] = {{{"file", file.string()}}};
    // The digest is taken from the packed file, so this has to follow build_zip(). The body has
    // the form sha256sum prints: the hash, two spaces and a file name.
    routes[base + "/1.0.0/file/package.sha256"] = {{{"body", testing::sha256_hex_of_file(file) + "  " + name + ".vsix\n"}}};
  }
};

Fixture& fixture() {
  // Built on the first call and shared by all the benchmarks. Both install functions call it
  // before their timing loop, so packing and server start are not measured.
  static Fixture instance;
  return instance;
}

// Each round starts from nothing installed, as the reference's does.
void install_with_installer(benchmark::State& state, const std::string& name, const std::string& ns = kPublisher) {
  auto& f = fixture();
  if (!fs::exists(f.folder / (name + ".vsix"))) return state.SkipWithError("tests/peers is not installed (scripts/setup)");
  for (auto _ : state) {
    // Removing the previous round's files is kept off the clock; with many small files it would
    // add noticeably to the figure.
    state.PauseTiming();
    fs::remove_all(f.service.extensions_dir);
    state.ResumeTiming();
    auto installed = extensions::install_extension(f.service, ns + "." + name, std::nullopt);
    if (!installed) state.SkipWithError(installed.error().message().c_str());
  }
  fs::remove_all(f.service.extensions_dir);
}

void install_with_shell(benchmark::State& state, const std::string& name, const std::string& ns = kPublisher) {
  auto& f = fixture();
  if (!fs::exists(f.folder / (name + ".vsix"))) return state.SkipWithError("tests/peers is not installed (scripts/setup)");
  auto file = f.folder / "f.vsix";
  auto target = f.folder / "dir";
  // The steps are joined by &&, so a failing one stops the chain and gives the non-zero status
  // tested below.
  std::string command = "curl -so " + file.string() + " " + f.package_url(name, ns) + " && sha256sum " + file.string() +
                        " >/dev/null && unzip -q " + file.string() + " -d " + target.string();
  for (auto _ : state) {
    state.PauseTiming();
    // unzip asks before it overwrites a file, so a target left from the last round would make it
    // wait for an answer.
    fs::remove_all(target);
    fs::remove(file);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl, sha256sum or unzip failed");
  }
  fs::remove_all(target);
  fs::remove(file);
}

// The namespace is passed explicitly because this package is published under its own; the default
// would ask for a path that has no route.
void BM_InstallMaterialIconTheme(benchmark::State& state) { install_with_installer(state, kMaterial, kMaterialPublisher); }
void BM_ShellMaterialIconTheme(benchmark::State& state) { install_with_shell(state, kMaterial, kMaterialPublisher); }
void BM_InstallSmallFiles(benchmark::State& state) { install_with_installer(state, "small-files"); }
void BM_ShellSmallFiles(benchmark::State& state) { install_with_shell(state, "small-files"); }
void BM_InstallLargeFiles(benchmark::State& state) { install_with_installer(state, "large-files"); }
void BM_ShellLargeFiles(benchmark::State& state) { install_with_shell(state, "large-files"); }

// Wall time is used because much of the work happens in other processes, the server and the
// shell's programs, which this thread's CPU time leaves out.
BENCHMARK(BM_InstallMaterialIconTheme)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellMaterialIconTheme)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Filtering to one benchmark still builds every package, since the fixture is made whole on first
// use.
BENCHMARK_MAIN();
