// The page driver's costs, side by side in one run, on the fixture site's "/big" page (1,000 list
// items, each a link and a button: about 2,000 elements):
//   FullTreeFloor      "Accessibility.getFullAXTree" alone over the pane's DevTools session
//   SnapshotTool       browser_snapshot through run_browser_tool (tree, outline, console report)
//   SnapshotEndpoint   the same call as an agent makes it: a JSON-RPC post to the endpoint on loopback
//   OutlineOnly        the outline of that page's tree, already parsed (no page involved)
//   ClickBeyondPauses  browser_click, less its fixed pauses (250 + 200 ms, 150 + 250 ms load wait)
//   TypeBeyondPauses   browser_type, less its fixed pauses (200 ms, 150 + 250 ms load wait)
// The endpoint's fixed cost for a trivial call is in browser_endpoint_bench.
// Run: scripts/build bench && build/bench/browser_tools_bench
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/endpoint.hpp"
#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_driver.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "platform/spawn.hpp"

namespace {

using namespace zuvo;
using namespace std::chrono_literals;

// Next to this source, or under the folder the bench runs in (the repository's root).
std::filesystem::path site_script() {
  // __FILE__ is whatever path the compiler was given. Only an absolute one is used, since a
  // relative one would depend on the folder the bench runs in. Two parent steps lead from bench/
  // to the repository's root.
  const std::filesystem::path beside = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/site/site.py";
  if (beside.is_absolute() && std::filesystem::exists(beside)) return beside;
  return std::filesystem::current_path() / "tests/fixtures/site/site.py";
}

// The site, the browser pane and the call context shared by the benchmarks. Each benchmark looks
// for Chromium before it first touches this, so a machine without it starts neither the site nor a
// pane.
struct World {
  platform::PipedChild site;
  std::string base;
  std::shared_ptr<browser::BrowserPanes> panes;
  std::shared_ptr<browser_tools::AgentBrowserControl> control = std::make_shared<browser_tools::AgentBrowserControl>();
  browser_tools::AgentBrowserCall call;

  World() {
    platform::PipedSpawnRequest request{.program = "python3",
                                        .path = "/usr/bin/python3",
                                        .args = {site_script().string()},
                                        .env = platform::current_environment()};
    // Nothing here reads the child's error output, and a pipe left unread would block the child
    // once full.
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
    // The pane "a" named here is the one opened just above. The direct DevTools calls below use
    // the same name, so they and the tools work on the same page.
    call = {{nullptr, control, panes, {}}, "t", "Bench", "claude", "a", std::nullopt};
  }
  ~World() {
    panes.reset();
    // The site's input is closed first, then its process tree is killed, and only then is the
    // child reaped, so the wait is for a process that has been told to end and no zombie remains.
    site.stdin_fd.reset();
    platform::kill_session_tree(site.pid);
    platform::reap_child(site.pid);
  }
  // Runs a tool without the endpoint and flattens its result to text: a failure becomes "ERROR: "
  // and its message, a success the text of the first item, empty if that item has none. A
  // successful result must hold at least one item.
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

// post_tool_call sends this token and DriverHost compares against it, so both must use the same
// constant.
constexpr std::string_view kToken = "6f1c2d3e00004000800000000000abcd";

// The endpoint's host straight onto the page driver: no registration or audit row, only the wire.
class DriverHost final : public browser_tools::BrowserToolHost {
 public:
  bool agent_browser_token_known(std::string_view token) override { return token == kToken; }
  browser_tools::ToolCallOutcome agent_browser_tool_call(std::string_view, std::string_view tool,
                                                         const nlohmann::json& arguments) override {
    // Uses the shared call context, so a request through the endpoint acts on the page that open()
    // loaded directly.
    auto result = browser_tools::run_browser_tool(world().call, tool, arguments);
    // A tool's failure is still an answer: its message becomes the only text item and the flag is
    // set, which SnapshotEndpoint looks for.
    if (auto* error = std::get_if<std::string>(&result)) return {{{{"text", *error}, {"type", "text"}}}, true};
    return {std::get<browser_tools::ToolItems>(std::move(result)), false};
  }
};

// One tools/call as an agent's client sends it; the whole answer, read until the server closes.
std::string post_tool_call(std::uint16_t port, std::string_view tool) {
  // The tool name is pasted into the JSON as it is, so it must contain nothing that needs
  // escaping.
  const std::string body = R"({"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"name":")" + std::string(tool) +
                           R"(","arguments":{}}})";
  const std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: Bearer " + std::string(kToken) +
                              "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Stays empty when connecting fails or the request is not sent in full, and the caller's status
  // check then fails.
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    ::shutdown(fd, SHUT_WR);
    char buffer[65536];
    // An answer can be larger than the buffer and arrive in pieces; the loop ends when recv gives
    // 0 at the close, or a negative value on an error.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

void open(const std::string& path) { world().run("browser_navigate", {{"url", world().base + path}}); }

// Finds the ref the snapshot gave an element: from a line holding `button "Go" [ref=e12]` it
// returns "e12". The search covers only the rest of that line, so a later element's ref is not
// taken by mistake. A line without a ref gives an empty string; if `line` is not in the outline at
// all, substr throws std::out_of_range.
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
    // Parsing is part of the floor, so the loop covers the DevTools round trip and turning its
    // text into a tree.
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

void SnapshotEndpoint(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/big");
  // Started once before the loop, so only connecting, the request and its answer are timed.
  auto endpoint = browser_tools::BrowserEndpoint::start(std::make_shared<DriverHost>());
  if (!endpoint) return state.SkipWithError(endpoint.error().c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto answer = post_tool_call((*endpoint)->port(), "browser_snapshot");
    // Status 200 alone does not prove success, because a failed tool call is reported inside the
    // answer through isError.
    if (!answer.starts_with("HTTP/1.1 200") || answer.find("\"isError\":false") == std::string::npos)
      return state.SkipWithError(("the endpoint answered: " + answer.substr(0, 300)).c_str());
    // Counts the whole HTTP answer with its headers and JSON wrapping, while SnapshotTool counts
    // only the outline's text; the two counters are not expected to match.
    bytes = answer.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void OutlineOnly(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/big");
  auto answer = world().panes->devtools("a", "Accessibility.getFullAXTree", nlohmann::json::object());
  // Fetched and parsed once and then only read, so each iteration outlines the same tree and the
  // browser's speed plays no part.
  const auto tree = nlohmann::json::parse(answer.text);
  state.counters["nodes"] = static_cast<double>(tree["nodes"].size());
  for (auto _ : state) {
    auto snapshot = browser_tools::snapshot_of_tree(tree, std::nullopt, browser_tools::kSnapshotCaps);
    benchmark::DoNotOptimize(snapshot);
  }
}

// Times each act by hand and reports what remains after its known pauses: a click that takes 930
// ms with 850 ms of pauses counts as 80 ms. `pauses` must match the driver's real waits, or the
// difference shows up in the result.
template <typename Act>
void beyond_pauses(benchmark::State& state, std::chrono::milliseconds pauses, Act act) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    act();
    const auto spent = std::chrono::steady_clock::now() - start - pauses;
    // The library takes manual times in seconds as a double.
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
}

void ClickBeyondPauses(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/form");
  const auto outline = world().run("browser_snapshot", nlohmann::json::object());
  // The ref is looked up once, outside the timing, and reused for every click.
  const auto ref = ref_of(outline, "button \"Go\"");
  // 250 + 200 + 150 + 250 = 850 ms.
  beyond_pauses(state, 850ms, [&] { benchmark::DoNotOptimize(world().run("browser_click", {{"ref", ref}})); });
}

void TypeBeyondPauses(benchmark::State& state) {
  if (browser::find_chromium().empty()) return state.SkipWithError("no Chromium");
  open("/form");
  const auto outline = world().run("browser_snapshot", nlohmann::json::object());
  const auto ref = ref_of(outline, "textbox \"Name\"");
  // 200 + 150 + 250 = 600 ms; typing has one fixed pause fewer than a click.
  beyond_pauses(state, 600ms,
                [&] { benchmark::DoNotOptimize(world().run("browser_type", {{"ref", ref}, {"text", "Ann Example"}})); });
}

BENCHMARK(FullTreeFloor)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(SnapshotTool)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(SnapshotEndpoint)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(OutlineOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
// UseManualTime makes the library use the times that beyond_pauses sets. The count is fixed
// because those times leave out the pauses: left to choose, the library would add iterations to
// fill its minimum time, each costing at least 850 ms of real waiting. Eight clicks already wait
// 6.8 s.
BENCHMARK(ClickBeyondPauses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(TypeBeyondPauses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
