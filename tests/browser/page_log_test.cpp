// The page log over DevTools payloads as this Chromium sends them, the console report built from
// it, and the once-a-second report of held-back entries.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "browser/dropped_reporter.hpp"
#include "browser/page_log.hpp"

namespace zuvo::browser {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Params of a Runtime.consoleAPICalled event with type "error", one of the types the log keeps,
// and a single string argument. It carries no stackTrace, so the lines built from it end without
// an "(at ...)" part and can be compared whole.
Json console_error(const std::string& text) {
  return Json{{"type", "error"}, {"args", Json::array({{{"type", "string"}, {"value", text}}})}};
}

// Each row hands raw event params to preview_entry_text and compares the complete line, so a
// changed separator, prefix or fallback word shows up here. Rows that leave out fields pin the
// fallbacks: a missing method reads as GET, a missing outcome as "no answer", and null params as
// "uncaught: exception".
TEST(PageLogTexts, EveryKindReadsAsOneLine) {
  struct Case {
    const char* name;
    const char* kind;
    Json params;
    std::string text;
  };
  const Json frame = {{"url", "http://127.0.0.1:8000/console"}, {"lineNumber", 11}, {"columnNumber", 4}, {"functionName", ""}};
  const Case cases[] = {
      {"console error with a text and a number", "Runtime.consoleAPICalled",
       {{"type", "error"},
        {"args", Json::array({{{"type", "string"}, {"value", "bad thing"}}, {{"type", "number"}, {"value", 1}, {"description", "1"}}})},
        {"stackTrace", {{"callFrames", Json::array({frame})}}}},
       "console error: bad thing 1 (at http://127.0.0.1:8000/console:12:5)"},
      {"warning, object value, type only", "Runtime.consoleAPICalled",
       {{"type", "warning"},
        {"args", Json::array({{{"type", "string"}, {"value", "w"}}, {{"type", "object"}, {"value", {{"a", 1}}}}, {{"type", "undefined"}}})}},
       "console warning: w {\"a\":1} undefined"},
      {"assert with description and unserializable", "Runtime.consoleAPICalled",
       {{"type", "assert"},
        {"args", Json::array({{{"type", "object"}, {"description", "Error: x"}}, {{"type", "number"}, {"unserializableValue", "NaN"}}})}},
       "console assert: Error: x NaN"},
      {"uncaught with a stack", "Runtime.exceptionThrown",
       {{"exceptionDetails",
         {{"text", "Uncaught"},
          {"exception", {{"description", "Error: thrown\r\n    at http://x/:1:1"}}},
          {"stackTrace", {{"callFrames", Json::array({frame})}}}}}},
       "uncaught: Error: thrown (at http://127.0.0.1:8000/console:12:5)"},
      {"rejection located by the details", "Runtime.exceptionThrown",
       {{"exceptionDetails",
         {{"text", "Uncaught (in promise)"}, {"exception", {{"description", "Error: rejected"}}}, {"url", "http://a/"}, {"lineNumber", 0}, {"columnNumber", 0}}}},
       "unhandled rejection: Error: rejected (at http://a/:1:1)"},
      {"exception with text only", "Runtime.exceptionThrown", {{"exceptionDetails", {{"text", "Script error."}}}}, "uncaught: Script error."},
      {"exception params that are not JSON", "Runtime.exceptionThrown", Json(), "uncaught: exception"},
      {"browser log with line and no column", "Log.entryAdded",
       {{"entry", {{"level", "error"}, {"text", "Refused"}, {"url", "http://a/"}, {"lineNumber", 2}, {"source", "security"}}}},
       "browser error: Refused (at http://a/:3:1)"},
      {"log without url", "Log.entryAdded", {{"entry", {{"level", "warning"}, {"text", "deprecated"}}}}, "browser warning: deprecated"},
      {"error response", "zuvo.requestFailed",
       {{"method", "POST"}, {"url", "http://a/x"}, {"status", 500}, {"statusText", " Internal Server Error "}},
       "request failed: POST http://a/x -> 500 Internal Server Error"},
      {"failed loading with CORS", "zuvo.requestFailed",
       {{"url", "http://b/"}, {"errorText", "net::ERR_FAILED"}, {"corsError", "MissingAllowOriginHeader"}},
       "request failed: GET http://b/ -> net::ERR_FAILED (CORS: MissingAllowOriginHeader)"},
      {"failure without outcome", "zuvo.requestFailed", {{"url", "http://c/"}}, "request failed: GET http://c/ -> no answer"},
  };
  // The row's name goes into the failure message, because the kind alone repeats over several
  // rows.
  for (const auto& c : cases) EXPECT_EQ(preview_entry_text(c.kind, c.params), c.text) << c.name;
}

// The line decides whether a position is shown at all. A missing column next to a valid line
// counts as the first one, while a missing or negative line drops the column too and leaves the
// bare address.
TEST(PageLogTexts, LocationsCountFromOne) {
  EXPECT_EQ(preview_location("http://a/", 0, 0), " (at http://a/:1:1)");
  EXPECT_EQ(preview_location("http://a/", 4, Json()), " (at http://a/:5:1)");
  // The column 3 is given but has no line to belong to, so only the address remains.
  EXPECT_EQ(preview_location("http://a/", Json(), 3), " (at http://a/)");
  EXPECT_EQ(preview_location("http://a/", -1, 3), " (at http://a/)");
  // Without an address there is nothing to point at: an empty or null one gives an empty string,
  // which a caller can append without a check.
  EXPECT_EQ(preview_location("", 1, 1), "");
  EXPECT_EQ(preview_location(Json(), 1, 1), "");
}

TEST(PageLogTrim, LongStringsDeepValuesAndStacksAreCut) {
  // 3999 ASCII bytes, then a two-byte character that would cross the limit.
  std::string text = std::string(3999, 'a') + "é" + std::string(1000, 'b');
  // The limit is 4000 bytes. The "é" takes bytes 4000 and 4001, so cutting at the limit would
  // split it and leave invalid UTF-8. The cut therefore falls back to 3999 bytes, and the three
  // bytes of the mark come on top, which makes the result 4002 bytes long.
  auto trimmed = preview_trim(Json{{"s", text}});
  EXPECT_EQ(trimmed["s"], std::string(3999, 'a') + "…");

  // Eight frames are more than the five that a stack may keep.
  Json frames = Json::array();
  for (int i = 0; i < 8; ++i) frames.push_back({{"lineNumber", i}});
  // The async parents of a stack repeat the same shape, here with eight more frames, so they are
  // dropped with their ids instead of being shortened.
  auto stack = preview_trim(Json{{"stackTrace", {{"callFrames", frames}, {"parent", {{"callFrames", frames}}}, {"parentId", "x"}}}});
  EXPECT_EQ(stack["stackTrace"]["callFrames"].size(), 5u);
  EXPECT_FALSE(stack["stackTrace"].contains("parent"));
  EXPECT_FALSE(stack["stackTrace"].contains("parentId"));
  // An object named "parent" elsewhere stays.
  EXPECT_TRUE(preview_trim(Json{{"parent", 1}}).contains("parent"));

  // The number 1 wrapped in 20 arrays, deeper than trimming lets through.
  Json deep = 1;
  for (int i = 0; i < 20; ++i) deep = Json::array({deep});
  Json cut = preview_trim(deep);
  int depth = 0;
  while (cut.is_array()) {
    // The json assignment takes its argument by value, so the child is copied out before the array
    // that holds it is released.
    cut = cut[0];
    ++depth;
  }
  // The 17 outermost of the 20 arrays survive and the 18th has become null. The number at the
  // centre is lost with it, so a value cut by depth ends in null and not in a shortened text.
  EXPECT_EQ(depth, 17);
  EXPECT_TRUE(cut.is_null());
}

// A store with one attached pane "p" whose main frame is "MAIN"; the events below use that frame
// id to stand for the page itself. Time is handed in with each event and moves only when a test
// changes now, so the rate limit does not depend on how fast the test runs.
struct AttachedLog {
  PageLogStore store;
  Clock::time_point now = Clock::now();
  AttachedLog() { store.attach("p", "MAIN"); }
  // The result is the event to forward. It is empty when the log does not keep the event, when it
  // only updates the tracked requests, and also when the rate limit holds it back although the
  // entry was logged.
  std::optional<PreviewEvent> send(const std::string& method, const Json& params) { return store.event("p", method, params, now); }
};

TEST(PageLogStore, EntriesAreKeptCutAndPushedOut) {
  AttachedLog log;
  // Events of a pane that was not attached are ignored and use up no id.
  EXPECT_FALSE(log.store.event("other", "Runtime.consoleAPICalled", console_error("x"), log.now));
  EXPECT_EQ(log.store.last_id(), 0u);

  // The line break at the end lies beyond the cut, so this entry tests the length alone; the next
  // one tests line breaks.
  auto event = log.send("Runtime.consoleAPICalled", console_error(std::string(700, 'x') + "\r\nmore"));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->to_json()["session"], "p");
  EXPECT_EQ(event->method, "Runtime.consoleAPICalled");
  auto report = log.store.console_report("p", std::nullopt, kNoLimit);
  // A line holds 600 characters before the mark: the 15 of "console error: " and 585 of the 700
  // sent. The prefix counts towards the limit.
  EXPECT_EQ(report, "The page reported:\n- console error: " + std::string(585, 'x') + "…\n");
  log.send("Runtime.consoleAPICalled", console_error("a\r\nb"));
  // The mark 1 asks for entries with a higher id, which is the second one. The carriage return and
  // the line feed each become a space, hence two spaces between the letters.
  EXPECT_NE(log.store.console_report("p", 1, kNoLimit).find("a  b"), std::string::npos);

  // Types the log does not keep, and a network log entry, give nothing.
  for (const char* type : {"log", "info", "debug", "table"}) EXPECT_FALSE(log.send("Runtime.consoleAPICalled", {{"type", type}})) << type;
  // Failed loads reach the log through the tracked Network events as zuvo.requestFailed, so the
  // browser's own entry about the network would list the same failure twice.
  EXPECT_FALSE(log.send("Log.entryAdded", {{"entry", {{"level", "error"}, {"source", "network"}}}}));
  EXPECT_FALSE(log.send("Log.entryAdded", {{"entry", {{"level", "info"}}}}));
  // Ids go to kept entries only: the long text got 1, the one with a line break got 2, and the
  // ignored events above left no gap.
  EXPECT_EQ(log.store.last_id(), 2u);

  // 200 more entries: the first two are pushed out and a report from 0 says so.
  for (int i = 0; i < 200; ++i) {
    log.now += 20ms;  // windows keep opening, so every entry is forwarded
    log.send("Runtime.consoleAPICalled", console_error("n" + std::to_string(i)));
  }
  // The pane now has had 202 entries and keeps 200. The ones with ids 1 and 2 are gone, and the
  // mark 0 asks for everything after id 0, so the report has to own up to two missing entries
  // before it lists n0.
  auto all = log.store.console_report("p", 0, kNoLimit);
  EXPECT_TRUE(all.starts_with("The page reported since then:\n- (2 earlier ones are left out: browser_console lists them)\n- console error: n0\n"))
      << all.substr(0, 200);
  // Entries of another pane never count as lost.
  log.store.attach("q", "Q");
  for (int i = 0; i < 5; ++i) log.store.event("q", "Runtime.consoleAPICalled", console_error("q"), log.now);
  // last_id names no pane, so a mark can be taken from the store while other panes go on logging.
  auto mark = log.store.last_id();
  log.send("Runtime.consoleAPICalled", console_error("after"));
  EXPECT_EQ(log.store.console_report("p", mark, kNoLimit), "The page reported since then:\n- console error: after\n");
  // With nothing after the mark the report is an empty string, without a heading, so callers can
  // test it for emptiness.
  EXPECT_EQ(log.store.console_report("p", log.store.last_id(), kNoLimit), "");
  // Removing a pane drops its entries and its attachment, so later events for it are treated like
  // those of an unknown pane.
  log.store.remove("p");
  EXPECT_EQ(log.store.console_report("p", 0, kNoLimit), "");
  EXPECT_FALSE(log.send("Runtime.consoleAPICalled", console_error("gone")));
}

// The count of left out entries must add up two losses: entries the store has pushed out and
// entries it still has but the limit does not list. The list is cut at its old end, so the newest
// entry stays last.
TEST(PageLogStore, TheReportCountsWhatItLeavesOut) {
  struct Case {
    int entries;
    std::size_t limit;
    bool with_mark;
    // The start of the report: the heading, the count line if there is one, and the first listed
    // entry.
    std::string first_lines;
    // How many entries the report has to list, not counting the line about the ones left out.
    int listed;
  };
  // In the row with 230 entries the store keeps e30 to e229 and the report lists e210 to e229. The
  // 210 left out are the 30 pushed out and 180 more that the limit hides. With exactly 20 entries
  // the count line must be absent.
  const Case cases[] = {
      {3, 20, true, "The page reported since then:\n- console error: e0\n", 3},
      {25, 20, true, "The page reported since then:\n- (5 earlier ones are left out: browser_console lists them)\n- console error: e5\n", 20},
      {20, 20, true, "The page reported since then:\n- console error: e0\n", 20},
      {230, 20, true, "The page reported since then:\n- (210 earlier ones are left out: browser_console lists them)\n- console error: e210\n", 20},
      {4, 20, false, "The page reported:\n- console error: e0\n", 4},
  };
  for (const auto& c : cases) {
    PageLogStore store;
    store.attach("p", "MAIN");
    auto now = Clock::now();
    // This entry belongs to the previous document and must appear in no report below, whether a
    // mark is passed or not.
    store.event("p", "Runtime.consoleAPICalled", console_error("before"), now);
    // A new document moves the mark for reports without one.
    store.event("p", "Network.requestWillBeSent",
                {{"type", "Document"}, {"frameId", "MAIN"}, {"requestId", "d"}, {"request", {{"url", "http://a/"}}}}, now);
    // Taken after the old entry and the document change, so a report with this mark and one
    // without cover the same entries.
    const auto mark = store.last_id();
    // All entries carry the same time, so the large row goes past the rate limit. That limit
    // affects forwarding only; the log and its counts still see each one.
    for (int i = 0; i < c.entries; ++i) store.event("p", "Runtime.consoleAPICalled", console_error("e" + std::to_string(i)), now);
    auto report = store.console_report("p", c.with_mark ? std::optional(mark) : std::nullopt, c.limit);
    EXPECT_TRUE(report.starts_with(c.first_lines)) << c.entries << ": " << report.substr(0, 200);
    int lines = 0;
    // The leading line break ties a match to the start of a list line. The heading comes before
    // the first entry, so the first one is found too; stepping by one moves past the match just
    // counted.
    for (std::size_t at = 0; (at = report.find("\n- console error", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, c.listed) << c.entries;
    EXPECT_TRUE(report.ends_with("- console error: e" + std::to_string(c.entries - 1) + "\n"));
  }
  // No mark and nothing in the current document: empty, though an older one logged.
  PageLogStore store;
  store.attach("p", "MAIN");
  store.event("p", "Runtime.consoleAPICalled", console_error("old"), Clock::now());
  // The request has no requestId here, and it still counts as the start of a new document.
  store.event("p", "Network.requestWillBeSent", {{"type", "Document"}, {"frameId", "MAIN"}, {"request", {{"url", "http://a/"}}}}, Clock::now());
  EXPECT_EQ(store.console_report("p", std::nullopt, 20), "");
}

// Forwarding allows 100 entries per pane in a one second window. What goes beyond that is counted
// and handed out once by take_dropped, while the log itself keeps the entries.
TEST(PageLogStore, TheRateLimitHoldsBackAndReportsOnce) {
  AttachedLog log;
  int forwarded = 0;
  // The clock stands still, so all 150 fall into one window and the last 50 are held back.
  for (int i = 0; i < 150; ++i) forwarded += log.send("Runtime.consoleAPICalled", console_error("x")).has_value();
  EXPECT_EQ(forwarded, 100);
  auto dropped = log.store.take_dropped();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].method, "zuvo.dropped");
  EXPECT_EQ(dropped[0].params, Json({{"count", 50}}));
  // Taking the count also resets it, so a caller that polls does not report the same entries
  // twice.
  EXPECT_TRUE(log.store.take_dropped().empty());
  // All 150 stay in the log.
  EXPECT_EQ(log.store.console_report("p", 0, 200).find("left out"), std::string::npos);

  // A new document forgets the held-back count; zuvo.document passes a full window.
  for (int i = 0; i < 10; ++i) log.send("Runtime.consoleAPICalled", console_error("y"));
  // A page restored from the back/forward cache is recognised by its frameNavigated event and
  // counts as a new document. The result is rewritten to params that hold just the address.
  auto document = log.send("Page.frameNavigated", {{"type", "BackForwardCacheRestore"}, {"frame", {{"id", "MAIN"}, {"url", "http://a/"}}}});
  ASSERT_TRUE(document);
  EXPECT_EQ(document->params, Json({{"url", "http://a/"}}));
  // The ten "y" entries were held back under the old document, so their count went with it.
  EXPECT_TRUE(log.store.take_dropped().empty());
  // An ordinary navigation gives nothing at this point, because its new document is already
  // announced by its Document request.
  EXPECT_FALSE(log.send("Page.frameNavigated", {{"type", "Navigation"}, {"frame", {{"id", "MAIN"}}}}));
  // A frame with a parentId is embedded in the page, so its return from the cache does not change
  // the pane's document.
  EXPECT_FALSE(log.send("Page.frameNavigated", {{"type", "BackForwardCacheRestore"}, {"frame", {{"id", "F"}, {"parentId", "MAIN"}}}}));

  // A second later the window opens again.
  for (int i = 0; i < 100; ++i) log.send("Runtime.consoleAPICalled", console_error("z"));
  EXPECT_FALSE(log.send("Runtime.consoleAPICalled", console_error("z")));
  // The window was opened at the old value of now, and exactly one second later is enough to open
  // the next.
  log.now += 1s;
  EXPECT_TRUE(log.send("Runtime.consoleAPICalled", console_error("z")));
}

// A request is remembered when it is sent so that a later failure, whose own event has no address
// or method, can be described in full. Each way a request can end must also forget it, or a late
// event would report it again.
TEST(PageLogStore, RequestsAreTrackedUntilTheirEnd) {
  AttachedLog log;
  // Sends a request with fixed clocks: wallTime is in seconds since the epoch, timestamp is on a
  // clock of its own. The pair lets the store turn the timestamp of a later event into a calendar
  // time.
  auto sent = [&](const std::string& id, const std::string& url, const std::string& type = "Fetch") {
    return log.send("Network.requestWillBeSent", {{"requestId", id},
                                                  {"type", type},
                                                  {"frameId", "MAIN"},
                                                  {"wallTime", 1700000000.5},
                                                  {"timestamp", 100.0},
                                                  {"request", {{"url", url}, {"method", "POST"}}},
                                                  {"initiator", {{"type", "script"}, {"stack", {{"callFrames", Json::array({{{"url", "http://a/s.js"}, {"lineNumber", 3}, {"columnNumber", 7}}})}}}}}});
  };
  // Answers 0.25 seconds after the request. Its url differs from the one requested, which shows
  // below whose url the report uses.
  auto response = [&](const std::string& id, int status, const std::string& type = "Fetch") {
    return log.send("Network.responseReceived",
                    {{"requestId", id}, {"type", type}, {"timestamp", 100.25}, {"response", {{"status", status}, {"statusText", "Not Found"}, {"url", "http://a/u"}}}});
  };
  EXPECT_FALSE(sent("1", "http://a/missing"));
  auto failed = response("1", 404);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->method, "zuvo.requestFailed");
  // The time is the wall time of the request plus the elapsed part, in milliseconds: (1700000000.5
  // + 100.25 - 100.0) * 1000 = 1700000000750. Address and method come from the tracked request,
  // the status from the response. The initiator is the script frame with its line and column still
  // counted from 0.
  EXPECT_EQ(failed->params,
            Json::parse(R"({"initiator":{"columnNumber":7,"lineNumber":3,"url":"http://a/s.js"},"method":"POST","status":404,
                           "statusText":"Not Found","time":1700000000750.0,"type":"Fetch","url":"http://a/missing"})"));
  EXPECT_FALSE(response("1", 404)->params["initiator"].is_object());  // untracked now: from the response alone

  // Below 400 stays tracked; canceled and aborted failures give nothing and forget.
  sent("2", "http://a/ok");
  EXPECT_FALSE(response("2", 200));
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "2"}, {"canceled", true}}));
  // The same kind of failure is reported for request 4 below, so the silence here shows that the
  // canceled request was forgotten.
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "2"}, {"errorText", "net::ERR_FAILED"}}));
  sent("3", "http://a/x");
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "3"}, {"errorText", "net::ERR_ABORTED"}}));
  sent("4", "http://b/");
  // The nested corsErrorStatus is flattened to one corsError string beside the general error text.
  auto cors = log.send("Network.loadingFailed", {{"requestId", "4"}, {"errorText", "net::ERR_FAILED"}, {"corsErrorStatus", {{"corsError", "MissingAllowOriginHeader"}}}});
  ASSERT_TRUE(cors);
  EXPECT_EQ(cors->params["corsError"], "MissingAllowOriginHeader");
  EXPECT_EQ(cors->params["errorText"], "net::ERR_FAILED");

  // A favicon that is missing is no problem of the page.
  sent("5", "http://a/favicon.ico?v=2", "Other");
  // The address has a query, so the check cannot simply compare the end of the url. A 404 for any
  // other request is reported, as for request 1.
  EXPECT_FALSE(response("5", 404, "Other"));

  // A finished request is gone; its later failure gives nothing.
  sent("6", "http://a/done");
  log.send("Network.loadingFinished", {{"requestId", "6"}});
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "6"}, {"errorText", "net::ERR_FAILED"}}));

  // A new main document forgets every request; a redirect of it is no new document.
  sent("7", "http://a/late");
  // A redirect repeats the request id and carries redirectResponse. Treating it as a new document
  // would announce one navigation twice.
  EXPECT_FALSE(log.send("Network.requestWillBeSent",
                        {{"type", "Document"}, {"frameId", "MAIN"}, {"requestId", "d"}, {"redirectResponse", {{"status", 302}}}, {"request", {{"url", "http://a/r"}}}}));
  auto document = log.send("Network.requestWillBeSent", {{"type", "Document"}, {"frameId", "MAIN"}, {"requestId", "d"}, {"request", {{"url", "http://a/"}}}});
  ASSERT_TRUE(document);
  EXPECT_EQ(document->method, "zuvo.document");
  // Request 7 was pending when the document changed. Its failure belongs to the page that is gone,
  // so it must not show up under the new one.
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "7"}, {"errorText", "net::ERR_FAILED"}}));
  // The document request itself is tracked after the emptying.
  EXPECT_TRUE(log.send("Network.loadingFailed", {{"requestId", "d"}, {"errorText", "net::ERR_CONNECTION_REFUSED"}}));

  // At 4096 tracked, a repeat keeps the others and a new id empties the map first.
  for (int i = 0; i < 4096; ++i) sent("m" + std::to_string(i), "http://a/" + std::to_string(i));
  // The id is known, so the map does not grow and nothing is emptied, although it is full.
  sent("m1", "http://a/again");
  // Reporting m2 also forgets it, which leaves 4095 tracked requests.
  EXPECT_TRUE(log.send("Network.loadingFailed", {{"requestId", "m2"}, {"errorText", "net::ERR_FAILED"}}));
  sent("m2", "http://a/again");  // back to 4096
  // This would be the 4097th id. The map is emptied before it is added, so m3 is gone and the new
  // request can still be reported.
  sent("new", "http://a/new");
  EXPECT_FALSE(log.send("Network.loadingFailed", {{"requestId", "m3"}, {"errorText", "net::ERR_FAILED"}}));
  EXPECT_TRUE(log.send("Network.loadingFailed", {{"requestId", "new"}, {"errorText", "net::ERR_FAILED"}}));
}

// Runs the real reporter thread with a short interval. The wait polls for the first report instead
// of assuming a time, since the thread may start late on a busy machine.
TEST(PageLogDropped, TheThreadReportsHeldBackEntries) {
  auto store = std::make_shared<PageLogStore>();
  store->attach("p", "MAIN");
  std::mutex mutex;
  std::vector<PreviewEvent> sent;
  // All held back before the thread starts: its first report, whenever it comes, has all three.
  auto now = Clock::now();
  // 100 of the 103 are forwarded by the return value, which is ignored here, and 3 are left for
  // the reporter.
  for (int i = 0; i < 103; ++i) store->event("p", "Runtime.consoleAPICalled", console_error("x"), now);
  {
    // The callback runs on the reporter's thread, so it shares the mutex with the loop below. The
    // mutex and the vector are declared outside the block and outlive the reporter; the reads
    // after the block take no lock because they come after its destruction.
    DroppedReporter reporter(store, [&](const PreviewEvent& event) {
      std::lock_guard lock(mutex);
      sent.push_back(event);
    }, 50ms);
    // Waits for at most about a second, and sleeps before taking the lock so that the callback is
    // not blocked meanwhile.
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(10ms);
      std::lock_guard lock(mutex);
      if (!sent.empty()) break;
    }
  }
  // One report, although the thread may have gone round several times: a round with nothing held
  // back sends nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to_json(), Json::parse(R"({"method":"zuvo.dropped","pane":"p","params":{"count":3},"session":"p"})"));
}

}  // namespace
}  // namespace zuvo::browser
