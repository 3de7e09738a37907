// The extension host started to "running" (its init request answered) with ten fixture extensions,
// through exthost_spawn and exthost_send, beside the same host script started straight from
// Node.js by a bare front end: a listener of its own, the token frame read, the same init frame
// written and its answer read. Goal: at most 1.3 times the straight start.
// Usage: exthost_start_bench [node] [host.cjs]   (defaults: /usr/bin/node, exthost/host.cjs beside this program)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../tests/support/temp_folder.hpp"
#include "direct_host.hpp"
#include "exthost/host_process.hpp"
#include "lsp/framing.hpp"

namespace zuvo {
namespace {

using Clock = std::chrono::steady_clock;
// An odd count, so the median is a measured run: the fifth of nine sorted values.
constexpr int kRuns = 9;
constexpr int kExtensions = 10;

// Ten extensions that register a command each when they activate at startup.
nlohmann::json write_extensions(const std::filesystem::path& parent) {
  // Each manifest goes both to package.json on disk and into the returned list, which becomes the
  // init request's extensions, so the two copies agree.
  auto list = nlohmann::json::array();
  for (int i = 0; i < kExtensions; ++i) {
    auto dir = parent / fmt::format("bench{}", i);
    std::filesystem::create_directories(dir);
    nlohmann::json manifest = {{"publisher", "zuvobench"}, {"name", fmt::format("bench{}", i)}, {"version", "1.0.0"},
                               {"engines", {{"vscode", "^1.80.0"}}}, {"main", "./extension.js"}, {"activationEvents", {"*"}}};
    std::ofstream(dir / "package.json") << manifest.dump();
    // The index fills both places: i = 3 registers bench3.run, which returns 3. Any literal brace
    // added to this script must be doubled, or fmt takes it for a field.
    std::ofstream(dir / "extension.js") << fmt::format(
        "const vscode = require(\"vscode\"); exports.activate = (c) => c.subscriptions.push(vscode.commands.registerCommand(\"bench{0}.run\", () => {0}));",
        i);
    list.push_back({{"id", fmt::format("zuvobench.bench{}", i)}, {"dir", dir.string()}, {"manifest", manifest}});
  }
  return list;
}

// Builds the request text once for both sides, so each host gets the same work to do.
std::string init_request(const nlohmann::json& extensions, const std::filesystem::path& data) {
  nlohmann::json params = {{"appName", "ZUVOFORGE"}, {"appVersion", "0.0.0"}, {"vscodeVersion", "1.110.0"}, {"appRoot", "/"},
                           {"dataDir", data.string()}, {"machineId", std::string(64, 'm')}, {"sessionId", "bench"}, {"language", "en"},
                           {"shell", "/bin/bash"}, {"themeKind", 2}, {"logLevel", 3},
                           {"workspace", {{"id", nullptr}, {"name", nullptr}, {"folders", nlohmann::json::array()}, {"trusted", true}}},
                           {"extensions", extensions}, {"config", {{"user", nlohmann::json::object()}, {"workspace", nlohmann::json::object()}}},
                           {"languages", {"plaintext"}}, {"webviewPort", 0}};
  // The id 1 is what is_init_answer() looks for; the two must change together.
  return nlohmann::json{{"t", "q"}, {"id", 1}, {"m", "init"}, {"a", {params}}}.dump();
}

// Parsing with exceptions off turns malformed text into a discarded value, which is not an object
// and gives false. That test must come first, since value() throws on anything but an object. A
// reply with id 2, or with no id (read as 0), is not the answer.
bool is_init_answer(const std::string& text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  return message.is_object() && message.value("t", "") == "r" && message.value("id", 0) == 1;
}

// Times one start through the relay. The state and queue are made before the clock starts;
// spawning, sending and waiting for the answer fall inside it.
double through_exthost_start(const exthost::HostLaunch& launch, const std::string& init) {
  exthost::ExtHostState state;
  auto queue = std::make_shared<exthost::EventQueue>();
  auto begin = Clock::now();
  auto started = exthost::exthost_spawn(state, launch, std::make_shared<exthost::ExtHostEmitter>(queue));
  if (!started) throw std::runtime_error(started.error().message());
  // The generation returned by the spawn ties the request to the host just started.
  if (!exthost::exthost_send(state, started->generation, {init})) throw std::runtime_error("send refused");
  for (bool answered = false; !answered;) {
    auto batch = queue->next_batch();
    // An empty batch is taken as the end of the events; without this check the loop would go on
    // waiting for an answer that cannot come.
    if (batch.empty()) throw std::runtime_error("the host ended before answering");
    // A batch may hold several events. Once the answer is seen the flag stays true, and the
    // remaining events are not parsed.
    for (const auto& event : batch) answered = answered || (event.kind == exthost::ExtHostEvent::Kind::Message && is_init_answer(event.data));
  }
  // Read before the shutdown, so ending the host is not part of the start time.
  auto ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  exthost::exthost_shutdown(state, std::chrono::milliseconds(0));
  return ms;
}

double straight_from_node(const exthost::HostLaunch& launch, const std::string& init) {
  auto begin = Clock::now();
  // The clock already runs when the host is constructed, as it does before exthost_spawn on the
  // other side.
  bench::DirectHost host(launch.node.string(), {"--enable-source-maps", launch.script.string()}, launch.cwd);
  host.write(lsp::frame_message(init));
  // Frames that come before the answer are read and dropped.
  while (!is_init_answer(host.next())) {
  }
  // The return value is computed before host is destroyed, so its teardown stays out of the
  // figure, as the shutdown does in through_exthost_start().
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Takes a copy, so sorting leaves the caller's samples in run order. The list must not be empty;
// for an even count it gives the upper of the two middle values, index 2 of four.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace zuvo

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // Resolved from the running program, so the default script is found from any working directory.
  auto self = std::filesystem::canonical("/proc/self/exe").parent_path();
  // The arguments are positional: giving a script means giving node first. The working directory
  // stays empty here and is set once the temporary folder exists.
  zuvo::exthost::HostLaunch launch{argc > 1 ? argv[1] : "/usr/bin/node", argc > 2 ? std::filesystem::path(argv[2]) : self / "exthost" / "host.cjs", {}};
  if (!std::filesystem::exists(launch.script)) {
    std::fprintf(stderr, "no host script at %s\n", launch.script.c_str());
    return 2;
  }
  // Has to outlive all the runs: it holds the extensions, the data folder and the hosts' working
  // directory.
  zuvo::testing::TempFolder folder;
  launch.cwd = folder.path();
  std::filesystem::create_directories(folder.path() / "data");
  // Written once, before any timing, so all 18 starts load the same files and share one data
  // folder.
  auto init = zuvo::init_request(zuvo::write_extensions(folder.path() / "extensions"), folder.path() / "data");
  std::vector<double> ours, straight;
  // Alternating runs, so a change of load on the machine touches both alike.
  for (int run = 0; run < zuvo::kRuns; ++run) {
    straight.push_back(zuvo::straight_from_node(launch, init));
    ours.push_back(zuvo::through_exthost_start(launch, init));
  }
  // The ratio is the relay's median over the straight one: 130 ms against 100 ms gives 1.30, just
  // within the goal.
  double a = zuvo::median(ours), b = zuvo::median(straight);
  std::printf("exthost start: running with %d extensions in %.1f ms through exthost_spawn, %.1f ms straight from node (medians of %d); ratio %.2f (goal <= 1.3)\n",
              zuvo::kExtensions, a, b, zuvo::kRuns, a / b);
  // The goal is only printed; a missed one does not change the exit status.
  return 0;
}
