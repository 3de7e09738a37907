// The page driver's costs, side by side in one run, on the fixture site's "/big" page (1,000 list
// items, each a link and a button: about 2,000 elements):
//   FullTreeFloor      "Accessibility.getFullAXTree" alone over the pane's DevTools session
//   SnapshotTool       browser_snapshot through run_browser_tool (tree, outline, console report)
//   OutlineOnly        the outline of that page's tree, already parsed (no page involved)
//   ClickBeyondPauses  browser_click, less its fixed pauses (250 + 200 ms, 150 + 250 ms load wait)
//   TypeBeyondPauses   browser_type, less its fixed pauses (200 ms, 150 + 250 ms load wait)
// The endpoint's share of a round trip is not here: this measures the driver called directly.
// Run: scripts/build bench && build/bench/browser_tools_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_driver.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "platform/spawn.hpp"

namespace {

using namespace zuvo;
using namespace std::chrono_literals;

const std::filesystem::path kSite = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/site/site.py";

struct World {
  platform::PipedChild site;
  std::string base;
  std::shared_ptr<browser::BrowserPanes> panes;
  std::shared_ptr<browser_tools::AgentBrowserControl> control = std::make_shared<browser_tools::AgentBrowserControl>();
  browser_tools::AgentBrowserCall call;

  World() {
    platform::PipedSpawnRequest request{.program = "python3",
                                        .path = "/usr/bin/python3",
                                        .args = {kSite.string()},
                                        .env = platform::current_environment()};
    request.pipe_stderr = false;
    site = std::move(*platform::spawn_piped(request));
    std::string line;
    char c;
    while (::read(site.stdout_fd.get(), &c, 1) == 1 && c != '\n') line += c;
    base = "http://127.0.0.1:" + line;
    browser::BrowserConfig config;
    config.data_dir = std::filesystem::temp_directory_path() / ("zuvo_bench_tools" + std::to_string(::getpid()));
    config.downloads = config.data_dir / "downloads";
    config.no_sandbox = ::geteuid() == 0;
    panes = std::make_shared<browser::BrowserPanes>(config);
    (void)panes->open("a", browser::Profile::Agents);
    call = {{nullptr, control, panes, {}}, "t", "Bench", "claude", "a", std::nullopt};
  }
  ~World() {
    panes.reset();
    site.stdin_fd.reset();
    platform::kill_session_tree(site.pid);
    platform::reap_child(site.pid);
  }
  std::string run(std::string_view tool, const nlohmann::json& arguments) {
    auto result = browser_tools::run_browser_tool(call, tool, arguments);
    if (auto* error = std::get_if<std::string>(&result)) return "ERROR: " + *error;
    return std::get<browser_tools::ToolItems>(result)[0].value("text", "");
  }
};

World& world() {
  static World instance;
  return instance;
}

void open(const std::string& path) { world().run("browser_navigate", {{"url", world().base + path}}); }

std::string ref_of(const std::string& outline, const std::string& line) {
  auto at = outline.find(line);
  std::smatch match;
  const std::string rest = outline.substr(at, outline.find('\n', at) - at);
  std::regex_search(rest, match, std::regex("\\[ref=(e\\d+)\\]"));
  return match[1];
}

void FullTreeFloor(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/big");
  for (auto _ : state) {
    auto answer = world().panes->devtools("a", "Accessibility.getFullAXTree", nlohmann::json::object());
    auto tree = nlohmann::json::parse(answer.text);
    benchmark::DoNotOptimize(tree);
  }
}

void SnapshotTool(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/big");
  std::size_t bytes = 0;
  for (auto _ : state) bytes = world().run("browser_snapshot", nlohmann::json::object()).size();
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void OutlineOnly(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/big");
  auto answer = world().panes->devtools("a", "Accessibility.getFullAXTree", nlohmann::json::object());
  const auto tree = nlohmann::json::parse(answer.text);
  state.counters["nodes"] = static_cast<double>(tree["nodes"].size());
  for (auto _ : state) {
    auto snapshot = browser_tools::snapshot_of_tree(tree, std::nullopt, browser_tools::kSnapshotCaps);
    benchmark::DoNotOptimize(snapshot);
  }
}

template <typename Act>
void beyond_pauses(benchmark::State& state, std::chrono::milliseconds pauses, Act act) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    act();
    const auto spent = std::chrono::steady_clock::now() - start - pauses;
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
}

void ClickBeyondPauses(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/form");
  const auto outline = world().run("browser_snapshot", nlohmann::json::object());
  const auto ref = ref_of(outline, "button \"Go\"");
  beyond_pauses(state, 850ms, [&] { benchmark::DoNotOptimize(world().run("browser_click", {{"ref", ref}})); });
}

void TypeBeyondPauses(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/form");
  const auto outline = world().run("browser_snapshot", nlohmann::json::object());
  const auto ref = ref_of(outline, "textbox \"Name\"");
  beyond_pauses(state, 600ms,
                [&] { benchmark::DoNotOptimize(world().run("browser_type", {{"ref", ref}, {"text", "Ann Example"}})); });
}

BENCHMARK(FullTreeFloor)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(SnapshotTool)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(OutlineOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ClickBeyondPauses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(TypeBeyondPauses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
