// The Browser panes against the real Chromium of this machine and a loopback fixture site.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"
#include "browser/page_log.hpp"
#include "common/base64.hpp"
#include "platform/spawn.hpp"
#include "support/fixture_site.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::browser {
namespace {

using namespace std::chrono_literals;

// Broadcast events and channel bytes, as the pages would get them.
struct Recorder : EventHub {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<nlohmann::json> events;
  std::vector<std::string> frames;

  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    auto copy = payload;
    copy["event"] = std::string(event);
    events.push_back(copy);
    changed.notify_all();
  }
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view bytes) override {
    std::lock_guard lock(mutex);
    frames.emplace_back(bytes);
    changed.notify_all();
  }
  template <typename Pred>
  bool wait(Pred pred, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return pred(); });
  }
  int count(const std::string& pane, const std::string& kind) {
    int n = 0;
    for (const auto& e : events) n += e.value("pane", "") == pane && e.value("kind", "") == kind;
    return n;
  }
  int count_method(const std::string& pane, const std::string& method) {
    int n = 0;
    for (const auto& e : events) n += e.value("pane", "") == pane && e.value("method", "") == method;
    return n;
  }
};

// The fixture site, on a port of its own; ends when the test lets go of its stdin.
struct Site : testing::FixtureSite {
  Site() : FixtureSite(ZUVO_SOURCE_DIR + "/tests/fixtures/browser/site.py") {}
};

struct Panes {
  testing::TempFolder data;
  std::shared_ptr<Recorder> hub = std::make_shared<Recorder>();
  std::unique_ptr<BrowserPanes> panes;
  Panes() {
    BrowserConfig config;
    config.data_dir = data.path();
    config.downloads = data / "downloads";
    config.no_sandbox = ::geteuid() == 0;
    config.emit = [hub = hub](std::string_view event, const nlohmann::json& payload) { hub->emit(event, payload); };
    panes = std::make_unique<BrowserPanes>(config);
  }
  std::string eval(const std::string& pane, const std::string& expression) {
    auto answer = panes->devtools(pane, "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (!answer.ok) return "error: " + answer.text;
    auto value = nlohmann::json::parse(answer.text)["result"].value("value", nlohmann::json());
    return value.is_string() ? value.get<std::string>() : value.dump();
  }
  // Polls until `expression` gives `expected`.
  bool eval_until(const std::string& pane, const std::string& expression, const std::string& expected) {
    for (int i = 0; i < 200; ++i) {
      if (eval(pane, expression) == expected) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << expression << " gave " << eval(pane, expression) << ", not " << expected;
    return false;
  }
  // Waits until the page has drawn two frames: Chromium drops input that reaches a new document
  // before its first paint, which a loaded machine can hold back after the load.
  bool wait_painted(const std::string& pane) {
    auto answer = panes->devtools(pane, "Runtime.evaluate",
                                  {{"expression", "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r('painted'))))"},
                                   {"awaitPromise", true},
                                   {"returnByValue", true}});
    return answer.ok && nlohmann::json::parse(answer.text)["result"].value("value", "") == "painted";
  }
  bool loaded_since(const std::string& pane, std::uint64_t mark) {
    auto load = panes->lookup(pane);
    return load && pane_wait_loaded_since(*load, mark, std::chrono::steady_clock::now() + 20s);
  }
};

TEST(ChromiumPanes, OpensMeetInOneTargetAndProfilesStayApart) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Panes fixture;
  auto& panes = *fixture.panes;
  std::expected<void, std::string> first, second;
  std::thread other([&] { second = panes.open("p", Profile::Default); });
  first = panes.open("p", Profile::Default);
  other.join();
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(fixture.hub->count_method("p", "zuvo.attached"), 1);
  EXPECT_TRUE(panes.open("p", Profile::Default));
  auto refused = panes.open("p", Profile::Agents);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "this Browser pane is open in the other profile");

  // A close while the agents' browser is still starting: the open fails, no pane stays; the
  // next open of the id makes it.
  std::expected<void, std::string> dropped;
  std::thread closing([&] { dropped = panes.open("c", Profile::Agents); });
  // The agents' browser has a process once the open has reached the owner thread, long before
  // that browser has started.
  for (int i = 0; i < 1000 && !panes.process_id(Profile::Agents); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(panes.process_id(Profile::Agents));
  EXPECT_TRUE(panes.close("c"));
  closing.join();
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error(), "the Browser pane closed");
  EXPECT_FALSE(panes.exists("c"));
  EXPECT_TRUE(panes.open("c", Profile::Agents));
  EXPECT_TRUE(panes.exists("c"));
  EXPECT_TRUE(panes.exists("p"));
  EXPECT_FALSE(panes.exists("P"));
}

TEST(ChromiumPanes, LoadCountersBalanceForEveryKindOfNavigation) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  ASSERT_TRUE(panes.open("p", Profile::Default));
  auto load = panes.lookup("p");
  ASSERT_TRUE(load);
  struct Case {
    std::string url;
    std::string expect_location;  // where the page is afterwards
  };
  const Case cases[] = {
      {site.url("/page"), site.url("/page")},
      {site.url("/r3"), site.url("/page")},
      {site.url("/204"), site.url("/page")},
      {site.url("/dl"), site.url("/page")},
      {site.url("/page#x"), site.url("/page#x")},
      {"http://127.0.0.1:9/", "chrome-error://chromewebdata/"},
      {site.url("/history"), site.url("/history#two")},
  };
  for (const auto& c : cases) {
    auto mark = pane_loads_started(*load);
    ASSERT_TRUE(panes.go("p", GoAction::Navigate, c.url)) << c.url;
    EXPECT_TRUE(fixture.loaded_since("p", mark)) << c.url;
    fixture.eval_until("p", "location.href", c.expect_location);
  }
  // Back within the document and back across documents both end.
  for (int i = 0; i < 2; ++i) {
    auto mark = pane_loads_started(*load);
    ASSERT_TRUE(panes.go("p", GoAction::Back, std::nullopt));
    EXPECT_TRUE(fixture.loaded_since("p", mark)) << "back " << i;
  }
  // A file address is refused at the entry and counts nothing. The back navigations' loads may
  // still report their start: the mark is taken once the count holds still.
  auto before = pane_loads_started(*load);
  for (int i = 0; i < 25; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto now = pane_loads_started(*load);
    if (now == before) break;
    before = now;
  }
  auto refused = panes.go("p", GoAction::Navigate, std::string(" FILE:///etc/passwd"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "only http and https addresses open here");
  EXPECT_EQ(pane_loads_started(*load), before);
  EXPECT_TRUE(fixture.hub->count("p", "history") > 0);
  EXPECT_TRUE(fixture.hub->count("p", "title") > 0);
}

// Every new document tells whether Back can go, also when Chromium refuses the first history read
// while it swaps the page's frame host (to another site or within one).
TEST(ChromiumPanes, EveryNavigationReportsItsHistory) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  ASSERT_TRUE(panes.open("h", Profile::Default));
  auto load = panes.lookup("h");
  const std::string other = "http://localhost:" + site.url("").substr(std::string("http://127.0.0.1:").size());
  auto last_history = [&]() -> nlohmann::json {
    std::lock_guard lock(fixture.hub->mutex);
    for (auto it = fixture.hub->events.rbegin(); it != fixture.hub->events.rend(); ++it) {
      if (it->value("pane", "") == "h" && it->value("kind", "") == "history") return *it;
    }
    return nullptr;
  };
  for (int i = 0; i < 12; ++i) {
    const std::string url = (i % 2 ? other : site.url("")) + "/page?" + std::to_string(i);
    int reports;
    {
      std::lock_guard lock(fixture.hub->mutex);
      reports = fixture.hub->count("h", "history");
    }
    auto mark = pane_loads_started(*load);
    ASSERT_TRUE(panes.go("h", GoAction::Navigate, url));
    ASSERT_TRUE(fixture.loaded_since("h", mark)) << url;
    ASSERT_TRUE(fixture.hub->wait([&] { return fixture.hub->count("h", "history") > reports; }, 10s)) << "no history after " << url;
    if (i > 0) {
      EXPECT_EQ(last_history()["back"], true) << url;
    }
  }
}

TEST(ChromiumPanes, ScreencastViewportInputAndDialogs) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  ASSERT_TRUE(panes.open("p", Profile::Default));
  ASSERT_TRUE(panes.attach_frames("p", Channel(fixture.hub, 7)));
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/input")));
  Placement at{.x = 0, .y = 0, .width = 600, .height = 400, .mode = PlacementMode::Live, .scale = 2.0};
  ASSERT_TRUE(panes.place("p", at));
  ASSERT_TRUE(fixture.hub->wait([&] { return !fixture.hub->frames.empty(); }));
  {
    std::lock_guard lock(fixture.hub->mutex);
    const auto& frame = fixture.hub->frames.front();
    std::size_t length = (static_cast<unsigned char>(frame[2]) << 8) | static_cast<unsigned char>(frame[3]);
    auto header = nlohmann::json::parse(frame.substr(4, length));
    EXPECT_EQ(header["width"], 600);
    EXPECT_EQ(header["height"], 400);
    EXPECT_EQ(frame.substr(4 + length, 2), "\xFF\xD8");  // a JPEG
  }
  fixture.eval_until("p", "String(innerWidth) + 'x' + innerHeight", "300x200");
  ASSERT_TRUE(fixture.wait_painted("p"));

  // Input in CSS pixels of the page.
  panes.input("p", nlohmann::json::array({
                       {{"type", "mouse"}, {"action", "move"}, {"x", 50}, {"y", 50}},
                       {{"type", "mouse"}, {"action", "down"}, {"x", 50}, {"y", 50}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}},
                       {{"type", "mouse"}, {"action", "up"}, {"x", 50}, {"y", 50}, {"button", "left"}, {"clickCount", 1}},
                   }));
  fixture.eval_until("p", "document.title", "clicked");
  panes.input("p", nlohmann::json::array({
                       {{"type", "wheel"}, {"x", 50}, {"y", 150}, {"deltaY", 100}},
                   }));
  fixture.eval_until("p", "document.title", "wheel:1");
  panes.input("p", nlohmann::json::array({
                       {{"type", "mouse"}, {"action", "down"}, {"x", 20}, {"y", 130}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}},
                       {{"type", "mouse"}, {"action", "up"}, {"x", 20}, {"y", 130}, {"button", "left"}, {"clickCount", 1}},
                       {{"type", "key"}, {"action", "down"}, {"key", "a"}, {"code", "KeyA"}, {"text", "a"}, {"keyCode", 65}},
                       {{"type", "key"}, {"action", "up"}, {"key", "a"}, {"code", "KeyA"}, {"keyCode", 65}},
                       {{"type", "key"}, {"action", "down"}, {"key", "é"}, {"code", "Quote"}, {"text", "é"}, {"keyCode", 222}},
                       {{"type", "key"}, {"action", "up"}, {"key", "é"}, {"code", "Quote"}, {"keyCode", 222}},
                       {{"type", "compose"}, {"text", "に"}},
                       {{"type", "commit"}, {"text", "日本"}},
                   }));
  fixture.eval_until("p", "document.getElementById('t').value", "aé日本");
  EXPECT_TRUE(panes.press_key("p", "Tab"));
  auto not_a_key = panes.press_key("p", "enter");
  ASSERT_FALSE(not_a_key);
  EXPECT_EQ(not_a_key.error(), "enter is not a key voice commands press");

  // Hidden: no more frames.
  ASSERT_TRUE(panes.place("p", Placement{.width = 600, .height = 400, .mode = PlacementMode::Hidden}));
  std::this_thread::sleep_for(300ms);
  std::size_t frames_then;
  {
    std::lock_guard lock(fixture.hub->mutex);
    frames_then = fixture.hub->frames.size();
  }
  panes.input("p", nlohmann::json::array({{{"type", "drawn"}, {"frame", 1000}}}));
  ASSERT_TRUE(panes.insert_text("p", "more"));
  std::this_thread::sleep_for(700ms);
  {
    std::lock_guard lock(fixture.hub->mutex);
    EXPECT_EQ(fixture.hub->frames.size(), frames_then);
  }

  // A dialog is shown in the pane and answered from it.
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/alert")));
  ASSERT_TRUE(fixture.hub->wait([&] { return fixture.hub->count("p", "dialog") == 1; }));
  panes.input("p", nlohmann::json::array({{{"type", "dialog"}, {"accept", true}}}));
  fixture.eval_until("p", "document.title", "answered");

  // A pop-up without a gesture is blocked and never becomes a page.
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/popup")));
  ASSERT_TRUE(fixture.hub->wait([&] { return fixture.hub->count("p", "blocked") == 1; }));

  auto picture = panes.screenshot("p");
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_TRUE(picture->starts_with("iVBORw0KGgo"));  // PNG signature in base64
  EXPECT_EQ(panes.screenshot("nope").error(), "this Browser pane has no page");
}

// A screencast frame as the channel carries it: its JSON header and its JPEG.
struct SentFrame {
  nlohmann::json header;
  std::string jpeg;
};

SentFrame split_frame(const std::string& bytes) {
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[i]);
  return {nlohmann::json::parse(bytes.substr(4, length)), bytes.substr(4 + length)};
}

// The colour in the middle of a JPEG picture; none when it does not decode.
std::optional<std::array<int, 3>> middle_colour(const std::string& jpeg) {
  struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
  };
  std::unique_ptr<GdkPixbufLoader, Unref> loader(gdk_pixbuf_loader_new_with_type("jpeg", nullptr));
  if (!loader) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(jpeg.data()), jpeg.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!written || !closed || !picture) return std::nullopt;
  const int x = gdk_pixbuf_get_width(picture) / 2;
  const int y = gdk_pixbuf_get_height(picture) / 2;
  const guchar* pixel = gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) + x * gdk_pixbuf_get_n_channels(picture);
  return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
}

bool near(const std::optional<std::array<int, 3>>& colour, std::array<int, 3> expected) {
  if (!colour) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::abs((*colour)[i] - expected[i]) > 24) return false;
  }
  return true;
}

// The page changes while frames wait for the page side to draw the one before (their
// acknowledgements held back), then goes still: once the page side catches up, the current picture
// must still arrive, though Chromium saw the change while the cast was paused.
TEST(ChromiumPanes, AChangeWhileFramesWaitStillReachesThePane) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  auto& hub = *fixture.hub;
  ASSERT_TRUE(panes.open("p", Profile::Default));
  ASSERT_TRUE(panes.attach_frames("p", Channel(fixture.hub, 7)));
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/page")));
  ASSERT_TRUE(fixture.eval_until("p", "document.readyState", "complete"));
  ASSERT_TRUE(panes.place("p", Placement{.width = 300, .height = 200, .mode = PlacementMode::Live, .scale = 1.0}));
  auto newest = [&] {  // under the hub's lock
    return hub.frames.empty() ? SentFrame{} : split_frame(hub.frames.back());
  };
  // Paints the page and waits until the compositor has drawn the change.
  auto paint = [&](std::array<int, 3> colour) {
    auto css = "rgb(" + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]) + ")";
    auto answer = panes.devtools("p", "Runtime.evaluate",
                                 {{"expression", "document.documentElement.style.background = '" + css +
                                                     "'; new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))"},
                                  {"awaitPromise", true}});
    EXPECT_TRUE(answer.ok) << answer.text;
    return answer.ok;
  };

  // No frame is reported drawn, so every frame after the first stays unacknowledged, and Chromium
  // sends no more than three of those. The page changes until it has sent them all.
  ASSERT_TRUE(hub.wait([&] { return !hub.frames.empty(); }));
  const std::array<std::array<int, 3>, 3> colours = {{{255, 0, 0}, {0, 160, 0}, {0, 0, 255}}};
  for (std::size_t i = 0;; ++i) {
    {
      std::lock_guard lock(hub.mutex);
      if (hub.frames.size() >= 4) break;
    }
    ASSERT_LT(i, colours.size());
    ASSERT_TRUE(paint(colours[i]));
    ASSERT_TRUE(hub.wait([&] { return near(middle_colour(newest().jpeg), colours[i]); })) << i;
  }
  // Black while the cast is paused; then the page side catches up and the page stays still.
  ASSERT_TRUE(paint({0, 0, 0}));
  std::uint64_t drawn;
  {
    std::lock_guard lock(hub.mutex);
    drawn = newest().header["frame"].get<std::uint64_t>();
  }
  panes.input("p", nlohmann::json::array({{{"type", "drawn"}, {"frame", drawn}}}));
  const bool caught_up = hub.wait(
      [&] {
        auto frame = newest();
        return frame.header.is_object() && frame.header["frame"].get<std::uint64_t>() > drawn && near(middle_colour(frame.jpeg), {0, 0, 0});
      },
      10s);
  std::lock_guard lock(hub.mutex);
  EXPECT_TRUE(caught_up) << "frames sent: " << hub.frames.size() << ", reported drawn: " << drawn;
}

// The PNG's size, from its header.
std::pair<int, int> png_size(const std::string& base64) {
  auto bytes = base64_decode_strict(base64).value_or("");
  if (bytes.size() < 24) return {0, 0};
  auto at = [&](int i) {
    return (static_cast<unsigned char>(bytes[i]) << 24) | (static_cast<unsigned char>(bytes[i + 1]) << 16) |
           (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
  };
  return {at(16), at(20)};
}

TEST(ChromiumPanes, PageLogInspectionScreenshotAndAuthentication) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  auto& hub = *fixture.hub;
  ASSERT_TRUE(panes.open("p", Profile::Default));
  ASSERT_TRUE(panes.place("p", Placement{.x = 30, .y = 40, .width = 600, .height = 400, .mode = PlacementMode::Live, .scale = 2.0}));
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/console")));

  // What the page reports reaches the front end and the agents' report.
  auto failed_with = [&](int status) {  // under the hub's lock, inside its wait
    for (const auto& e : hub.events) {
      if (e.value("method", "") == "zuvo.requestFailed" && e["params"].value("status", 0) == status) return true;
    }
    return false;
  };
  ASSERT_TRUE(hub.wait([&] {
    return hub.count_method("p", "Runtime.exceptionThrown") >= 2 && hub.count_method("p", "Runtime.consoleAPICalled") >= 1;
  }));
  ASSERT_TRUE(hub.wait([&] { return failed_with(404) && failed_with(500); }, 10s));
  EXPECT_GE(hub.count_method("p", "zuvo.document"), 1);
  auto report = panes.page_log()->console_report("p", std::nullopt, kNoLimit);
  for (const std::string& part : std::vector<std::string>{"The page reported:\n", "- console error: bad thing (at " + site.url("/console") + ":2:",
                                 "- request failed: GET " + site.url("/missing") + " -> 404 Not Found",
                                 "- request failed: GET " + site.url("/fail500") + " -> 500 Internal Server Error",
                                 "- unhandled rejection: Error: rejected", "- uncaught: Error: thrown"}) {
    EXPECT_NE(report.find(part), std::string::npos) << part << "\nin:\n" << report;
  }
  EXPECT_EQ(report.find("hello"), std::string::npos);  // console.log is no problem
  const auto mark = panes.page_log()->last_id();
  EXPECT_EQ(panes.page_log()->console_report("p", mark, 20), "");

  // Inspection answers from the record.
  auto seen = panes.inspect("p");
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, nlohmann::json::parse(R"({"exists":true,"drawn":true,"page_visible":true,"x":30,"y":40,"width":600,
      "height":400,"zoom":1.0,"focused":false,"url":")" + site.url("/console") + R"("})"));
  ASSERT_TRUE(panes.focus("p"));
  EXPECT_EQ((*panes.inspect("p"))["focused"], true);
  ASSERT_TRUE(panes.focus(std::nullopt));
  EXPECT_EQ((*panes.inspect("p"))["focused"], false);
  ASSERT_TRUE(panes.place("p", Placement{.x = 30, .y = 40, .width = 0, .height = 400, .mode = PlacementMode::Covered, .scale = 2.0}));
  seen = panes.inspect("p");
  EXPECT_EQ((*seen)["drawn"], false);
  EXPECT_EQ((*seen)["page_visible"], true);
  EXPECT_EQ((*seen)["width"], 1);
  EXPECT_EQ(*panes.inspect("nope"), nlohmann::json::parse(R"({"exists":false,"drawn":false,"page_visible":false,"x":0,"y":0,
      "width":0,"height":0,"zoom":0.0,"focused":false,"url":""})"));

  // The PNG covers the view, one picture pixel per CSS pixel.
  ASSERT_TRUE(panes.place("p", Placement{.width = 600, .height = 400, .mode = PlacementMode::Live, .scale = 2.0}));
  auto picture = panes.screenshot("p");
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(png_size(*picture), std::make_pair(300, 200));

  // HTTP authentication is asked in the pane: cancelled it shows the refusal, answered the page.
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/auth")));
  ASSERT_TRUE(hub.wait([&] { return hub.count("p", "auth") == 1; }));
  {
    std::lock_guard lock(hub.mutex);
    for (const auto& e : hub.events) {
      if (e.value("kind", "") == "auth") {
        EXPECT_EQ(e["realm"], "fixture");
        EXPECT_EQ(e["url"], site.url("/auth"));
      }
    }
  }
  panes.input("p", nlohmann::json::array({{{"type", "auth"}, {"cancel", true}}}));
  fixture.eval_until("p", "document.title", "locked");
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, site.url("/auth")));
  ASSERT_TRUE(hub.wait([&] { return hub.count("p", "auth") == 2; }));
  // A malformed answer is dropped and the prompt stays open for the real one.
  panes.input("p", nlohmann::json::array({{{"type", "auth"}, {"username", 7}}, {{"type", "auth"}, {"username", "zuvo"}, {"password", "secret"}}}));
  fixture.eval_until("p", "document.title", "authed");

  // Closing takes the pane's log with it.
  ASSERT_TRUE(panes.close("p"));
  EXPECT_EQ(panes.page_log()->console_report("p", 0, kNoLimit), "");
}

// The workbench's chords pressed in a page come back as "key" events and never reach the page;
// every other key does. The keyboard's moves between panes come back as "focus" events.
TEST(ChromiumPanes, WorkbenchChordsComeBackAndOtherKeysReachThePage) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Site site;
  Panes fixture;
  auto& panes = *fixture.panes;
  ASSERT_TRUE(panes.reset({"ctrl+shift+p", "enter"}));
  ASSERT_TRUE(panes.open("k", Profile::Default));
  ASSERT_TRUE(panes.open("other", Profile::Default));
  const auto mark = pane_loads_started(*panes.lookup("k"));
  ASSERT_TRUE(panes.go("k", GoAction::Navigate, site.url("/keys")));
  ASSERT_TRUE(fixture.loaded_since("k", mark));
  auto key = [](const char* code, int modifiers, bool repeat = false) {
    return nlohmann::json{{"type", "key"}, {"action", "down"}, {"code", code}, {"key", ""}, {"modifiers", modifiers}, {"repeat", repeat}};
  };
  constexpr int kCtrl = 2, kShift = 8;
  panes.input("k", nlohmann::json::array({key("KeyP", kCtrl | kShift), key("KeyP", kCtrl | kShift, true), key("KeyP", kCtrl),
                                          key("NumpadEnter", 0), key("Numpad5", 0), key("KeyA", 0)}));
  fixture.eval_until("k", "keys.join(' ')", "ctrl+KeyP Numpad5 KeyA");
  std::vector<nlohmann::json> handed;
  {
    std::lock_guard lock(fixture.hub->mutex);
    for (const auto& e : fixture.hub->events) {
      if (e.value("kind", "") == "key") handed.push_back(e);
    }
  }
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0]["pane"], "k");
  EXPECT_EQ(handed[0]["code"], "KeyP");
  EXPECT_EQ(handed[0]["ctrl"], true);
  EXPECT_EQ(handed[0]["shift"], true);
  EXPECT_EQ(handed[0]["alt"], false);
  EXPECT_EQ(handed[1]["code"], "NumpadEnter");

  // A new list applies at once to the open pane; an empty one hands nothing over.
  ASSERT_TRUE(panes.app_keys({"ctrl+p"}));
  panes.input("k", nlohmann::json::array({key("KeyP", kCtrl), key("KeyP", kCtrl | kShift)}));
  fixture.eval_until("k", "keys.join(' ')", "ctrl+KeyP Numpad5 KeyA ctrl+shift+KeyP");
  EXPECT_EQ(fixture.hub->count("k", "key"), 3);
  ASSERT_TRUE(panes.app_keys({}));
  panes.input("k", nlohmann::json::array({key("KeyP", kCtrl)}));
  fixture.eval_until("k", "keys.length", "5");
  EXPECT_EQ(fixture.hub->count("k", "key"), 3);

  // Focus: the pane that takes the keyboard and the one that loses it say so, once each.
  ASSERT_TRUE(panes.focus("k"));
  EXPECT_EQ(fixture.eval("k", "document.hasFocus()"), "true");
  ASSERT_TRUE(panes.focus("k"));
  ASSERT_TRUE(panes.focus("other"));
  ASSERT_TRUE(panes.focus(std::nullopt));
  std::vector<std::string> moves;
  {
    std::lock_guard lock(fixture.hub->mutex);
    for (const auto& e : fixture.hub->events) {
      if (e.value("kind", "") == "focus") moves.push_back(e.value("pane", "") + (e.value("focused", false) ? "+" : "-"));
    }
  }
  EXPECT_EQ(moves, (std::vector<std::string>{"k+", "k-", "other+", "other-"}));
}

TEST(ChromiumPanes, AKilledBrowserEndsOnlyItsOwnPanesOnce) {
  if (find_chromium().empty()) GTEST_SKIP() << "no Chromium";
  Panes fixture;
  auto& panes = *fixture.panes;
  // The two profiles' browsers start side by side.
  std::expected<void, std::string> agents;
  std::thread starting([&] { agents = panes.open("q", Profile::Agents); });
  const auto a = panes.open("a", Profile::Default);
  const auto b = panes.open("b", Profile::Default);
  starting.join();
  ASSERT_TRUE(a && b && agents);
  auto pid = panes.process_id(Profile::Default);
  ASSERT_TRUE(pid);
  EXPECT_NE(pid, panes.process_id(Profile::Agents));
  ::kill(*pid, SIGKILL);
  ASSERT_TRUE(fixture.hub->wait([&] { return fixture.hub->count("a", "gone") == 1 && fixture.hub->count("b", "gone") == 1; }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(fixture.hub->count("a", "gone"), 1);
  EXPECT_EQ(fixture.hub->count("q", "gone"), 0);
  EXPECT_FALSE(panes.exists("a"));
  EXPECT_EQ(panes.lookup("a"), nullptr);
  EXPECT_TRUE(panes.exists("q"));
  EXPECT_EQ(fixture.eval("q", "1+1"), "2");
  // The next open starts a new process of that profile.
  ASSERT_TRUE(panes.open("a", Profile::Default));
  EXPECT_NE(panes.process_id(Profile::Default), pid);
  EXPECT_EQ(fixture.hub->count("a", "gone"), 1);
}

TEST(ChromiumPanes, AMissingBrowserIsToldPlainly) {
  Panes fixture;
  BrowserConfig config;
  config.data_dir = fixture.data.path();
  config.chromium = "/nonexistent/chromium";
  BrowserPanes panes(config);
  auto opened = panes.open("p", Profile::Default);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("the browser could not be run"), std::string::npos) << opened.error();
  EXPECT_FALSE(panes.exists("p"));
}

}  // namespace
}  // namespace zuvo::browser

namespace zuvo::browser {
namespace {

// What Chromium will not do on demand, played by two scripts on the pipe.
TEST(FakeBrowserPanes, ASilentStartAndAnExitMidCallFailTheirOpens) {
  struct Case {
    std::string script;
    std::string text;
  };
  const Case cases[] = {
      {"fake_silent.sh", "the browser did not answer in time"},
      {"fake_exits.sh", "the browser closed"},
  };
  for (const auto& c : cases) {
    testing::TempFolder data;
    BrowserConfig config;
    config.data_dir = data.path();
    config.chromium = ZUVO_SOURCE_DIR + "/tests/fixtures/browser/" + c.script;
    config.start_wait = 1s;
    BrowserPanes panes(config);
    auto started = std::chrono::steady_clock::now();
    auto opened = panes.open("p", Profile::Default);
    ASSERT_FALSE(opened) << c.script;
    EXPECT_EQ(opened.error(), c.text);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << c.script;
    EXPECT_FALSE(panes.exists("p"));
    // Both profiles stay free: the next open tries a new process.
    EXPECT_FALSE(panes.process_id(Profile::Default).has_value());
  }
}

// A new document whose frames the cast lost while it moved to the document's frame host: the
// pane would keep the old page's picture until the page changed again. It is asked for anew.
TEST(FakeBrowserPanes, ANewDocumentThatGaveNoFrameIsCastAgain) {
  testing::TempFolder data;
  auto hub = std::make_shared<Recorder>();
  BrowserConfig config;
  config.data_dir = data.path();
  config.chromium = ZUVO_SOURCE_DIR + "/tests/fixtures/browser/fake_lost_frames.py";
  BrowserPanes panes(config);
  ASSERT_TRUE(panes.open("p", Profile::Default));
  ASSERT_TRUE(panes.attach_frames("p", Channel(hub, 7)));
  ASSERT_TRUE(panes.place("p", Placement{.width = 300, .height = 200, .mode = PlacementMode::Live, .scale = 1.0}));
  auto newest = [&] { return hub->frames.empty() ? std::string() : split_frame(hub->frames.back()).jpeg; };
  ASSERT_TRUE(hub->wait([&] { return newest() == "picture of about:blank"; }));
  ASSERT_TRUE(panes.go("p", GoAction::Navigate, "http://site.test/"));
  const bool shown = hub->wait([&] { return newest() == "picture of http://site.test/"; }, 5s);
  std::lock_guard lock(hub->mutex);
  EXPECT_TRUE(shown) << "the pane's newest frame: " << newest();
}

}  // namespace
}  // namespace zuvo::browser
