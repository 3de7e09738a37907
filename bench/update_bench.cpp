// The updater's verification and download, each beside its reference in one run:
//   - minisign verification of a 100 MB file (streamed from disk through the hash) against
//     `minisign -Vm` on the same file and signature;
//   - download from the loopback HTTPS update server plus verification against `curl -so` followed
//     by `minisign -Vm`.
// Keys and signatures are made by the real minisign; the server is tests/fixtures/update_server.
// Run: scripts/build bench && build/bench/update_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/https_get.hpp"
#include "update/minisign.hpp"

extern char** environ;

namespace {

using namespace zuvo;
namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 100u << 20;

// Runs a command found through PATH and waits for it. Returns its exit status, or -1 if it could
// not be started or was ended by a signal, so callers need only compare with 0. args is taken by
// value because argv points into these strings, which must stay alive and writable until the
// spawn.
int run(std::vector<std::string> args, bool keep_stdout = false) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!keep_stdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file read whole with read(2) into a string of its size.
std::string read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  std::string bytes;
  // resize_and_overwrite skips zero-filling, and the returned count becomes the string's length.
  // The loop is needed because one read may deliver less than asked; end of file or an error stops
  // it with what has arrived so far.
  bytes.resize_and_overwrite(fs::file_size(path), [fd](char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = ::read(fd, data + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  });
  ::close(fd);
  return bytes;
}

// The file, its key pair and signature, and the update server serving them.
struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("update_bench_" + std::to_string(::getpid()));
  fs::path file = dir / "release.zip";
  fs::path sig = dir / "release.zip.minisig";
  fs::path pub = dir / "key.pub";
  std::string url;
  std::string ca;
  pid_t server = -1;

  Fixture() {
    fs::create_directories(dir / "certs");
    {
      // The inner scope closes the stream, so the file is complete on disk before minisign signs
      // it.
      std::ofstream out(file, std::ios::binary);
      std::string block(1 << 20, '\0');
      for (std::size_t i = 0; i < kFileSize / block.size(); ++i) {
        // Touches one byte in each 4096, 256 per block. j is a multiple of 4096 and adds nothing
        // to the low eight bits, so the stored value is just i: block 3 has 3 at 0, 4096, 8192 and
        // so on. The 100 blocks therefore all differ.
        for (std::size_t j = 0; j < block.size(); j += 4096) block[j] = static_cast<char>(i + j);
        out << block;
      }
    }
    // -W makes a key without a password, so nothing prompts. The version in the trusted comment
    // must match the "2.0.0" that the benchmarks pass to our verifier.
    if (run({"minisign", "-G", "-W", "-p", pub.string(), "-s", (dir / "key.sec").string()}) != 0 ||
        run({"minisign", "-S", "-s", (dir / "key.sec").string(), "-m", file.string(), "-x", sig.string(), "-t",
             "version:2.0.0"}) != 0) {
      throw std::runtime_error("minisign is needed");
    }
    std::ofstream(dir / "script.json") << nlohmann::json{
        {"routes", {{"GET /release.zip", {{"file", file.string()}, {"chunk", 1 << 20}}}}}}.dump();
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string script = std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/update_server/update_server.py";
    std::vector<std::string> args = {"/usr/bin/python3", script, "--script", (dir / "script.json").string(), "--log",
                                     (dir / "log.jsonl").string(), "--certs", (dir / "certs").string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::posix_spawn(&server, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The server's first output line carries its port, and waiting for it also holds the
    // benchmarks back until the server has spoken. The parent's write end is closed by now, so a
    // server that exits silently ends the loop instead of blocking it.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    url = "https://127.0.0.1:" + line.substr(5) + "/release.zip";
    ca = (dir / "certs/ca.pem").string();
  }
  ~Fixture() {
    // The test matters: kill with -1 would signal every process this user may signal. The server
    // is reaped before its folder is removed.
    if (server > 0) {
      ::kill(server, SIGKILL);
      ::waitpid(server, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_VerifyOurs(benchmark::State& state) {
  auto& f = fixture();
  // Read before the loop, so only the hashing and checking of the large file is timed here, while
  // the minisign command loads both again on each run.
  const std::string signature = read_file(f.sig), key = read_file(f.pub);
  for (auto _ : state) {
    if (!update::minisign_verify_file(f.file, signature, key, "2.0.0")) state.SkipWithError("verification failed");
  }
}
// Wall time, because the work of the child processes on the reference side does not count as this
// process's CPU time.
BENCHMARK(BM_VerifyOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyMinisign(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    if (run({"minisign", "-Vm", f.file.string(), "-x", f.sig.string(), "-p", f.pub.string(), "-q"}) != 0) {
      state.SkipWithError("minisign refused");
    }
  }
}
BENCHMARK(BM_VerifyMinisign)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadVerifyOurs(benchmark::State& state) {
  auto& f = fixture();
  const std::string signature = read_file(f.sig), key = read_file(f.pub);
  for (auto _ : state) {
    // The body stays in memory and is verified there; the curl side writes it to disk and minisign
    // reads it back.
    auto reply = update::https_get({.url = f.url, .accept = "application/octet-stream", .ca_file = f.ca, .whole_timeout = false});
    if (!reply || !update::minisign_verify(reply->body, signature, key, "2.0.0")) state.SkipWithError("failed");
  }
}
BENCHMARK(BM_DownloadVerifyOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadVerifyCurlMinisign(benchmark::State& state) {
  auto& f = fixture();
  auto target = f.dir / "curl.zip";
  for (auto _ : state) {
    // minisign runs only if curl exits with 0. Without -f curl also does so for an HTTP error
    // page, which then fails the signature check.
    if (run({"curl", "-so", target.string(), "--cacert", f.ca, f.url}) != 0 ||
        run({"minisign", "-Vm", target.string(), "-x", f.sig.string(), "-p", f.pub.string(), "-q"}) != 0) {
      state.SkipWithError("curl or minisign failed");
    }
  }
}
BENCHMARK(BM_DownloadVerifyCurlMinisign)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
