// The pipe client against a browser played by the test itself over a real pipe pair.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/devtools_pipe.hpp"

namespace zuvo::browser {
namespace {

using platform::UniqueFd;
using namespace std::chrono_literals;

// Plays the browser end of two pipes. The client's sinks run on its reader thread, so `events` and
// `closed` are touched only under `mutex`. `client` is declared before the members its sinks use
// and is therefore destroyed after them, which is why the destructor waits for the close first.
struct FakeBrowser {
  UniqueFd reads;   // what the client wrote
  UniqueFd writes;  // what the client reads
  std::unique_ptr<DevToolsPipe> client;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<DevToolsEvent> events;
  bool closed = false;

  FakeBrowser() {
    int to_browser[2], from_browser[2];
    EXPECT_EQ(::pipe2(to_browser, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_browser, O_CLOEXEC), 0);
    reads.reset(to_browser[0]);
    writes.reset(from_browser[1]);
    DevToolsSinks sinks;
    sinks.event = [this](DevToolsEvent event) {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
      changed.notify_all();
    };
    sinks.closed = [this] {
      std::lock_guard lock(mutex);
      closed = true;
      changed.notify_all();
    };
    // The client owns the two opposite ends. The test keeps the only write end towards it, so
    // resetting `writes` is what gives the client end of file.
    client = DevToolsPipe::start(UniqueFd(to_browser[1]), UniqueFd(from_browser[0]), std::move(sinks));
  }

  // Adds no NUL itself: callers end a frame themselves, or leave it unfinished on purpose.
  void send(std::string_view bytes) { ASSERT_EQ(::write(writes.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // The next NUL-ended frame the client wrote.
  std::string next_frame() {
    // Blocks for one byte at a time so that nothing of the following frame is consumed. End of
    // file or a read error returns what was gathered so far.
    std::string frame;
    char c;
    while (::read(reads.get(), &c, 1) == 1 && c != '\0') frame += c;
    return frame;
  }

  std::future<DevToolsAnswer> call(std::string_view method, const nlohmann::json& params, std::string_view session = "") {
    // A promise cannot be copied, so it is shared: the callback stays copyable and the promise
    // outlives this function. A second answer to the same call would make set_value throw.
    auto promise = std::make_shared<std::promise<DevToolsAnswer>>();
    auto future = promise->get_future();
    client->call(method, params, session, [promise](DevToolsAnswer answer) { promise->set_value(std::move(answer)); });
    return future;
  }

  ~FakeBrowser() {
    // The reader reports its close before the members its sinks use go away.
    writes.reset();
    // There is nothing to wait for when the client did not start.
    if (client) wait_closed();
  }

  bool wait_closed() {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so a close reported earlier returns at once; false
    // means five seconds passed without one.
    return changed.wait_for(lock, 5s, [&] { return closed; });
  }
};

// Taking the value empties the future, so each one can be passed here only once.
DevToolsAnswer get(std::future<DevToolsAnswer>& future) {
  EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
  return future.get();
}

TEST(DevToolsPipe, CallsAreWrittenCompactWithSortedKeysAndTheirSession) {
  FakeBrowser browser;
  ASSERT_TRUE(browser.client);
  auto first = browser.call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"code", "Tab"}, {"key", "Tab"}}, "S1");
  auto second = browser.call("Page.enable", nlohmann::json::object());
  EXPECT_EQ(browser.next_frame(),
            R"({"id":1,"method":"Input.dispatchKeyEvent","params":{"code":"Tab","key":"Tab","type":"keyUp"},"sessionId":"S1"})");
  EXPECT_EQ(browser.next_frame(), R"({"id":2,"method":"Page.enable","params":{}})");
  // Answered in reverse order, so each answer must find its caller by id and not by position.
  browser.send(std::string(R"({"id":2,"result":{}})") + '\0' + R"({"id":1,"result":{"b":1,"a":2}})" + '\0');
  EXPECT_EQ(get(second).text, "{}");
  // The answer's own order is kept.
  auto answer = get(first);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, R"({"b":1,"a":2})");
}

TEST(DevToolsPipe, FramesSplitAnywhereAndEventsCarryTheirSession) {
  FakeBrowser browser;
  auto call = browser.call("Runtime.enable", nlohmann::json::object(), "S2");
  browser.next_frame();
  std::string stream = std::string(R"({"method":"Page.frameStartedLoading","params":{"frameId":"F"},"sessionId":"S2"})") +
                       '\0' + R"({"method":"Target.targetCreated","params":{}})" + '\0' + R"({"id":1,"sessionId":"S2","result":{}})" + '\0';
  // One byte at a time: no frame is read before its NUL.
  for (char c : stream) browser.send(std::string_view(&c, 1));
  // The answer comes last in the stream, so once it has arrived both events before it are expected
  // in `events`.
  EXPECT_TRUE(get(call).ok);
  std::lock_guard lock(browser.mutex);
  ASSERT_EQ(browser.events.size(), 2u);
  EXPECT_EQ(browser.events[0].method, "Page.frameStartedLoading");
  EXPECT_EQ(browser.events[0].session, "S2");
  EXPECT_EQ(browser.events[0].params["frameId"], "F");
  EXPECT_EQ(browser.events[1].session, "");
}

TEST(DevToolsPipe, RefusalsCarryTheProtocolsMessage) {
  struct Case {
    std::string error;
    std::string text;
  };
  // A non-empty message is passed on as it is, an empty one falls back to the code, and an error
  // that is not an object has neither to give.
  const Case cases[] = {
      {R"({"code":-32601,"message":"'Nope.x' wasn't found"})", "'Nope.x' wasn't found"},
      {R"({"code":-32000,"message":""})", "the browser refused the call (code -32000)"},
      {R"("odd")", "the browser refused the call"},
  };
  FakeBrowser browser;
  for (const auto& c : cases) {
    auto call = browser.call("Nope.x", nlohmann::json::object());
    std::string frame = browser.next_frame();
    // Ids keep counting across the loop's calls on one client, so each is read from the frame.
    auto id = nlohmann::json::parse(frame)["id"].get<std::uint64_t>();
    browser.send("{\"id\":" + std::to_string(id) + ",\"error\":" + c.error + "}" + '\0');
    auto answer = get(call);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.text) << c.error;
  }
}

TEST(DevToolsPipe, AnswersAStrictReaderRefusesAreRepairedOrFailTheirOwnCaller) {
  FakeBrowser browser;
  auto lone = browser.call("Runtime.evaluate", nlohmann::json::object());
  auto broken = browser.call("Runtime.evaluate", nlohmann::json::object());
  auto waiting = browser.call("Page.enable", nlohmann::json::object());
  for (int i = 0; i < 3; ++i) browser.next_frame();
  // A lone high surrogate, a lone low one, a good pair and an escaped backslash before "u".
  browser.send(std::string(R"({"id":1,"result":{"value":"a\ud800b\udc00c\ud83d\ude00\\ud800"}})") + '\0');
  // This frame is cut off inside its result, yet its id is still readable, so call 2 fails by
  // itself.
  browser.send(std::string(R"({"id":2,"result":{"value":)") + '\0');
  auto repaired = get(lone);
  ASSERT_TRUE(repaired.ok);
  // Each lone surrogate becomes U+FFFD (EF BF BD), the pair d83d de00 becomes one four-byte
  // character, and the escaped backslash leaves "ud800" as plain text. The literal is split
  // because "b" and "c" would otherwise be read as more hex digits.
  EXPECT_EQ(nlohmann::json::parse(repaired.text)["value"], "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xF0\x9F\x98\x80\\ud800");
  auto failed = get(broken);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "the browser's answer could not be read");
  // Call 3 was never answered and must still be pending after its neighbour's failure.
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
}

TEST(DevToolsPipe, AClosedPipeFailsEveryPendingCallAtOnceAndEveryLaterOne) {
  FakeBrowser browser;
  auto first = browser.call("Page.enable", nlohmann::json::object());
  auto second = browser.call("Page.enable", nlohmann::json::object(), "S");
  browser.writes.reset();
  EXPECT_EQ(get(first).text, "the browser closed");
  EXPECT_EQ(get(second).text, "the browser closed");
  EXPECT_TRUE(browser.wait_closed());
  EXPECT_TRUE(browser.client->closed());
  auto later = browser.call("Page.enable", nlohmann::json::object());
  // The zero wait demands that the refusal is already there when the call returns.
  ASSERT_EQ(later.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(later.get().text, "the browser closed");
}

TEST(DevToolsPipe, RepairLeavesGoodTextAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":"\u00e9\n\\u"})", R"({"a":"\u00e9\n\\u"})"},
      {R"("\udfff")", R"("\ufffd")"},
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},
      {"\"\xff\"", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(repair_json_text(in), out) << in;
}

}  // namespace
}  // namespace zuvo::browser
