// Screencast frame rate of a Browser pane, side by side with Chromium's own screencast, for an
// animating page at 1280x800:
//   DirectScreencast  a plain DevTools client on the pipe that acknowledges every frame at once
//   PaneScreencast    the panes' path: frames to a channel, each acknowledged once the consumer
//                     reports the one before drawn (here the consumer draws instantly)
// Also reported: open-to-first-frame time and memory of the browser process per pane.
// Run: scripts/build bench && build/bench/browser_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"

namespace {

using namespace zuvo;
using namespace zuvo::browser;
using namespace std::chrono_literals;

// Length of one measuring window; 240 frames counted in it give 240 / 4 = 60 fps.
constexpr auto kRun = 4s;
// Each animation frame repaints the whole canvas in the next hue, so there is always a new picture
// to send. In a data URL a literal percent sign is written %25: `n++%25360` reaches the script as
// `n++%360`.
const std::string kPage =
    "data:text/html,<canvas id=c width=1280 height=800></canvas><script>const c=document.getElementById('c')"
    ".getContext('2d');let n=0;(function d(){c.fillStyle=`hsl(${n++%25360},80%25,50%25)`;c.fillRect(0,0,1280,800);"
    "requestAnimationFrame(d)})()</script>";

std::filesystem::path temp_folder(const char* name) {
  auto path = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  std::filesystem::create_directories(path);
  return path;
}

// Counts frames on the thread that delivers them and lets the benchmark's thread sleep until the
// first one.
struct Counter {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t frames = 0;
  void add() {
    std::lock_guard lock(mutex);
    ++frames;
    changed.notify_all();
  }
  bool wait_first(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    // The predicate covers a frame that came before the wait began: it returns at once. False
    // means the limit passed with no frame.
    return changed.wait_for(lock, limit, [&] { return frames > 0; });
  }
};

// The counter and the sinks are declared before the process, so they are destroyed after it and
// the event callback's references stay valid while it lives.
void DirectScreencast(benchmark::State& state) {
  auto data = temp_folder("zuvo_bench_direct");
  Counter counter;
  DevToolsPipe* pipe = nullptr;
  DevToolsSinks sinks;
  sinks.event = [&](DevToolsEvent event) {
    // `pipe` is null until the launch has returned, so earlier events are ignored. The
    // acknowledgement goes to the session that sent the frame and carries the frame's own
    // sessionId parameter, a different value from `event.session`.
    if (event.method == "Page.screencastFrame" && pipe) {
      pipe->call("Page.screencastFrameAck", {{"sessionId", event.params["sessionId"]}}, event.session, nullptr);
      counter.add();
    }
  };
  auto process = ChromiumProcess::launch({{}, data, ::geteuid() == 0}, std::move(sinks));
  if (!process) {
    state.SkipWithError(process.error().c_str());
    return;
  }
  pipe = &(*process)->pipe();
  auto ignore = [](DevToolsAnswer) {};
  // The session of the page it made, attached by its own target id: a browser may hold other
  // pages (its first tab) whose attachments must not be taken for it.
  auto field = [](const DevToolsAnswer& answer, const char* key) {
    // Parsing without exceptions turns bad text into a discarded value, which is no object. That
    // case, a failed answer and a missing or non-string key all give an empty string.
    auto parsed = nlohmann::json::parse(answer.ok ? answer.text : "{}", nullptr, false);
    return parsed.is_object() && parsed.value(key, nlohmann::json()).is_string() ? parsed[key].get<std::string>() : std::string();
  };
  // The promise turns the pipe's callback into a blocking wait, because the attach call needs the
  // target id. The second promise does the same for the session id that the page calls need.
  std::promise<std::string> created;
  pipe->call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}}, "",
             [&](DevToolsAnswer answer) { created.set_value(field(answer, "targetId")); });
  const std::string target = created.get_future().get();
  std::promise<std::string> attached;
  pipe->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "",
             [&](DevToolsAnswer answer) { attached.set_value(field(answer, "sessionId")); });
  const std::string s = attached.get_future().get();
  pipe->call("Page.enable", nlohmann::json::object(), s, ignore);
  // The viewport has the size of the canvas and of the screencast's maximum at scale 1, so frames
  // need no shrinking.
  pipe->call("Emulation.setDeviceMetricsOverride", {{"width", 1280}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}, s, ignore);
  pipe->call("Page.navigate", {{"url", kPage}}, s, ignore);
  // The answer to the navigation is ignored, so this pause gives the page time to load and start
  // animating.
  std::this_thread::sleep_for(1s);
  pipe->call("Page.startScreencast", {{"format", "jpeg"}, {"quality", 85}, {"maxWidth", 1280}, {"maxHeight", 800}}, s, ignore);
  // Waiting for the first frame keeps the screencast's start-up out of the measured window.
  counter.wait_first(10s);
  for (auto _ : state) {
    std::uint64_t before = counter.frames;
    std::this_thread::sleep_for(kRun);
    state.counters["fps"] = static_cast<double>(counter.frames - before) / std::chrono::duration<double>(kRun).count();
  }
  std::filesystem::remove_all(data);
}

// A page that draws every frame the moment it arrives.
struct InstantPage : EventHub {
  // Set once the panes exist and before the channel is attached, as the first frame already uses
  // it.
  BrowserPanes* panes = nullptr;
  Counter counter;
  void emit(std::string_view, const nlohmann::json&) override {}
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view bytes) override {
    // Bytes 2 and 3 hold the header's length, high byte first, and the JSON header starts at byte
    // 4. For example 0x01 0x2C means 300, so the header fills bytes 4 to 303.
    std::size_t length = (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
    auto header = nlohmann::json::parse(bytes.substr(4, length));
    panes->input("bench", nlohmann::json::array({{{"type", "drawn"}, {"frame", header["frame"]}}}));
    counter.add();
  }
};

// Reads the resident size from a line such as "VmRSS:   123456 kB": the prefix is six characters,
// and stol skips the blanks and stops before the unit. Gives 0 when the process is gone or has no
// such line. Child processes are not included.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

void PaneScreencast(benchmark::State& state) {
  auto data = temp_folder("zuvo_bench_pane");
  auto page = std::make_shared<InstantPage>();
  BrowserConfig config;
  config.data_dir = data;
  // Chromium refuses to start as root with its sandbox on, so only a root run turns it off.
  config.no_sandbox = ::geteuid() == 0;
  BrowserPanes panes(config);
  page->panes = &panes;
  // Taken before the pane is opened, so that opening, navigation and placement all count towards
  // the first frame.
  auto started = std::chrono::steady_clock::now();
  if (!panes.open("bench", Profile::Default)) {
    state.SkipWithError("no pane");
    return;
  }
  (void)panes.attach_frames("bench", Channel(page, 1));
  (void)panes.devtools("bench", "Page.navigate", {{"url", kPage}});
  (void)panes.place("bench", Placement{.width = 1280, .height = 800, .mode = PlacementMode::Live, .scale = 1.0});
  page->counter.wait_first(20s);
  auto first = std::chrono::steady_clock::now() - started;
  for (auto _ : state) {
    std::uint64_t before = page->counter.frames;
    std::this_thread::sleep_for(kRun);
    state.counters["fps"] = static_cast<double>(page->counter.frames - before) / std::chrono::duration<double>(kRun).count();
  }
  state.counters["open_to_first_frame_ms"] = std::chrono::duration<double, std::milli>(first).count();
  if (auto pid = panes.process_id(Profile::Default)) state.counters["browser_rss_kib"] = static_cast<double>(resident_kib(*pid));
  std::filesystem::remove_all(data);
}

// One iteration is one 4 s window, so the time column only shows the sleep; the result is in the
// counters.
BENCHMARK(DirectScreencast)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PaneScreencast)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
