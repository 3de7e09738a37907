/*
 * Runs small shell and Python scripts as real child processes behind stdio_spawn and compares the
 * events the transport hands to its sink with what each script wrote. Those events arrive on other
 * threads, so a Recorder collects them under a mutex and the tests poll it with wait_until before
 * they compare whole lists; that way a duplicate event fails as surely as a missing one. Two tests
 * bring their own shared state instead, one to follow the order per sender and one to put an
 * McpClient on top of the transport. stdio_line and log_line_cut are also called directly, without
 * a process.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>
#include <type_traits>
#include <utility>

#include "platform/proc.hpp"
#include "tools/mcp_client.hpp"
#include "tools/stdio_transport.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::wait_until;

// What one transport handed on, in order. The events live apart from the recorder: a transport's
// threads may still hand on a line after a failed test has returned, and must find them alive.
struct Recorder {
  struct Events {
    std::mutex mutex;
    std::vector<TransportEvent> list;
  };
  std::shared_ptr<Events> events = std::make_shared<Events>();
  TransportSink sink() {
    // Captures the shared pointer by value and not `this`, so the sink keeps the events alive by
    // itself, even when the Recorder is gone.
    return [events = events](TransportEvent event) {
      std::lock_guard lock(events->mutex);
      events->list.push_back(std::move(event));
    };
  }
  // The member pointer settles both template arguments: &TransportLog::line makes Kind
  // TransportLog and the result a vector of that field's type. The result is a copy in order of
  // arrival, made under the lock, so a test can walk it while further events come in.
  template <typename Kind, typename Field>
  auto of_kind(Field Kind::*field) {
    std::lock_guard lock(events->mutex);
    // `declval<Kind>().*field` has a reference type, which a vector cannot hold, hence
    // remove_cvref_t.
    std::vector<std::remove_cvref_t<decltype(std::declval<Kind>().*field)>> out;
    for (const auto& e : events->list) {
      if (auto* item = std::get_if<Kind>(&e)) out.push_back(item->*field);
    }
    return out;
  }
  std::vector<std::string> logs() { return of_kind(&TransportLog::line); }
  std::vector<nlohmann::json> messages() { return of_kind(&TransportMessage::value); }
  std::vector<std::string> closed() { return of_kind(&TransportClosed::reason); }
};

// Runs `script` with /bin/sh -c. A failed start is reported with EXPECT, since ASSERT returns
// without a value and does not compile in a function that returns one; the caller then gets null.
std::shared_ptr<StdioTransport> shell(const std::string& script, Recorder& recorder, std::size_t cap = kStdioLineCap) {
  auto transport = stdio_spawn({.command = "sh", .program = "/bin/sh", .args = {"-c", script}, .cwd = "/", .line_cap = cap},
                               recorder.sink());
  EXPECT_TRUE(transport) << transport.error().message();
  return transport ? *transport : nullptr;
}

// The array line must yield {"a":1} and {"b":2} but not its bare 1. The last object has no newline
// after it, so it has to be delivered when the output ends, not when a line ends.
TEST(StdioTransport, LinesArraysAndTheExitReason) {
  Recorder recorder;
  auto transport = shell(
      R"(printf '[1,{"a":1},{"b":2}]\n42\n  \r\nnot json\n{"c":3}\r\n'; printf '\377bad\n' >&2; printf 'abc\r\n' >&2;)"
      R"( printf '{"last":true}'; exit 3)",
      recorder);
  ASSERT_TRUE(wait_until([&] { return !recorder.closed().empty(); }));
  // Compared without another wait: the closing event must come after the last message, or
  // {"last":true} would be missing here.
  EXPECT_EQ(recorder.messages(), (std::vector<nlohmann::json>{{{"a", 1}}, {{"b", 2}}, {{"c", 3}}, {{"last", true}}}));
  auto logs = recorder.logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "[stdout, not a message] 42"), logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(), "[stdout, not a message] not json"), logs.end());
  // Standard error keeps flowing past bytes that are not UTF-8.
  EXPECT_NE(std::find(logs.begin(), logs.end(), "\uFFFDbad"), logs.end());
  // Takes a fresh copy on each poll, so a standard error line recorded after the `logs` snapshot
  // still counts. The expected text has no carriage return, although the script writes one.
  EXPECT_TRUE(wait_until([&] {
    auto l = recorder.logs();
    return std::find(l.begin(), l.end(), "abc") != l.end();
  }));
  EXPECT_EQ(recorder.closed(), (std::vector<std::string>{"the server process exited with code 3"}));
}

// Feeds stdio_line directly, so its events can be compared at once. Each case expects
// std::nullopt, including the lines that are not messages.
TEST(StdioTransport, OneLineIsRepairedAndTrimmedBeforeItIsRead) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<nlohmann::json> messages;
    std::vector<std::string> logs;
  };
  // Repair comes before parsing. Inside a string, the byte ff becomes U+FFFD and the JSON stays
  // valid. After the object, the cut character e2 82 also becomes one U+FFFD, but now it is stray
  // text behind the object, so the whole line is logged instead of read. U+3000 and U+00A0 are not
  // white space to a JSON parser, so they must be trimmed first.
  const Case cases[] = {
      {"a message", R"({"a":1})", {{{"a", 1}}}, {}},
      {"Unicode white space around it", "\u3000\t {\"a\":1}\u00a0\r", {{{"a", 1}}}, {}},
      {"bytes that are not UTF-8 inside a string", "{\"a\":\"x\xffy\"}", {{{"a", "x\uFFFDy"}}}, {}},
      {"a cut character at the end", "{\"a\":1} \xe2\x82", {}, {"[stdout, not a message] {\"a\":1} \uFFFD"}},
      {"only white space", " \u2003 ", {}, {}},
      {"not a message", " 42 ", {}, {"[stdout, not a message] 42"}},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    EXPECT_EQ(stdio_line(c.line, recorder.sink()), std::nullopt) << c.name;
    EXPECT_EQ(recorder.messages(), c.messages) << c.name;
    EXPECT_EQ(recorder.logs(), c.logs) << c.name;
  }
}

TEST(StdioTransport, SendsLinesAndStopsOnce) {
  Recorder recorder;
  auto transport = shell("while read -r line; do printf '%s\\n' \"$line\"; done", recorder);
  ASSERT_TRUE(transport->send({{"b", 1}, {"a", "x"}}));
  // A successful send does not mean that the child has echoed the line yet, so the echo is polled
  // for.
  ASSERT_TRUE(wait_until([&] { return recorder.messages().size() == 1; }));
  // nlohmann::json keeps object keys sorted, so "a" comes first although "b" was given first.
  EXPECT_EQ(recorder.messages()[0].dump(), R"({"a":"x","b":1})");
  transport->close();
  // The second close must change nothing: the last check still expects a single "stopped".
  transport->close();
  auto sent = transport->send({{"a", 1}});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(), "The server is stopped.");
  ASSERT_TRUE(wait_until([&] { return !recorder.closed().empty(); }));
  // Gives a second closing event time to show up; without the pause the comparison could pass
  // before it arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(recorder.closed(), (std::vector<std::string>{"stopped"}));
}

// Senders on several threads, each waiting for its last message to come back before sending the next,
// so one sender writes while another's message, larger than the pipe, is still being written: every
// message must arrive whole and each sender's in order.
TEST(StdioTransport, ConcurrentSendsPastAFullPipeArriveWholeAndInOrder) {
  constexpr int kSenders = 2;
  constexpr int kEach = 20;
  struct Seen {
    std::mutex mutex;
    // Holds, per sender, the `n` expected next. It goes up with every arrival, so it is also the
    // number of messages received from that sender.
    std::vector<int> next = std::vector<int>(kSenders, 0);
    int out_of_order = 0;
    int not_messages = 0;
    bool closed = false;
  };
  auto seen = std::make_shared<Seen>();
  auto seen_next = [&](int sender) {
    std::lock_guard lock(seen->mutex);
    return seen->next[sender];
  };
  // A reader that takes small bites, so the pipe stays nearly full and frees room a little at a time.
  const std::string slow_echo =
      "import os, time\n"
      "while True:\n"
      "    data = os.read(0, 4096)\n"
      "    if not data: break\n"
      "    os.write(1, data)\n"
      "    time.sleep(0.0002)\n";
  auto spawned = stdio_spawn({.command = "python3", .program = "/usr/bin/python3", .args = {"-c", slow_echo}, .cwd = "/"},
                             [seen](TransportEvent event) {
    std::lock_guard lock(seen->mutex);
    if (auto* message = std::get_if<TransportMessage>(&event)) {
      int sender = message->value.at("sender").get<int>();
      // A mismatch is counted and the expectation still moves on. Arrivals 0, 2, 1 give
      // out_of_order 2 and next 3, so order and completeness are judged separately at the end.
      if (message->value.at("n").get<int>() != seen->next[sender]) ++seen->out_of_order;
      ++seen->next[sender];
    } else if (std::holds_alternative<TransportLog>(event)) {
      // Two writes mixed into each other would come back as a line that is not a message and be
      // counted here.
      ++seen->not_messages;
    } else if (std::holds_alternative<TransportClosed>(event)) {
      seen->closed = true;
    }
  });
  ASSERT_TRUE(spawned) << spawned.error().message();
  auto transport = *spawned;
  // 200 KiB is more than the usual 64 KiB of a Linux pipe, so one message cannot go out in a
  // single write. The reader takes at most 4096 bytes at a time and needs 50 reads or more for
  // each payload.
  const std::string payload(200 * 1024, 'p');
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    // `sender` is captured by value because the loop changes it; the other captures are references
    // that stay valid until the joins below.
    senders.emplace_back([&, sender] {
      for (int n = 0; n < kEach; ++n) {
        EXPECT_TRUE(transport->send({{"sender", sender}, {"n", n}, {"payload", payload}}));
        // next > n means that the echo of message n has been counted. On a time-out the thread
        // just ends, and the comparison of `next` with kEach reports the loss.
        if (!wait_until([&] { return seen_next(sender) > n; }, std::chrono::seconds(30))) return;
      }
    });
  }
  for (auto& thread : senders) thread.join();
  // Closed after the joins, when each sender has seen its last echo or given up, so the stop
  // cannot cut off a message still being waited for.
  transport->close();
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(seen->mutex);
    return seen->closed;
  }));
  std::lock_guard lock(seen->mutex);
  EXPECT_EQ(seen->next, std::vector<int>(kSenders, kEach));
  EXPECT_EQ(seen->out_of_order, 0);
  EXPECT_EQ(seen->not_messages, 0);
}

// A server that logs a numbered line before each answer, logs "after" 50 ms after its answer to
// "later", and leaves on "quit" without answering.
constexpr const char* kNumberingServer =
    "import json, sys, time\n"
    "n = 0\n"
    "for line in sys.stdin:\n"
    "    message = json.loads(line)\n"
    "    if message.get('method') == 'quit': sys.exit(0)\n"
    "    if message.get('method') == 'later':\n"
    "        print(json.dumps({'jsonrpc': '2.0', 'id': message['id'], 'result': {}}), flush=True)\n"
    "        time.sleep(0.05)\n"
    "        print(json.dumps({'jsonrpc': '2.0', 'method': 'notifications/message', 'params': {'data': 'after'}}), flush=True)\n"
    "        continue\n"
    "    if 'id' not in message: continue\n"
    "    n += 1\n"
    "    print(json.dumps({'jsonrpc': '2.0', 'method': 'notifications/message', 'params': {'data': str(n)}}))\n"
    "    print(json.dumps({'jsonrpc': '2.0', 'id': message['id'], 'result': message['params']}), flush=True)\n";

// The server handles one line at a time and writes log line n ahead of the answer it belongs to.
// The numbers therefore show the order on the wire, whichever caller was answered.
TEST(StdioTransport, CallersOnManyThreadsGetTheirOwnAnswersWhoeverReadsThem) {
  struct Seen {
    std::mutex mutex;
    std::vector<std::string> logs;
    std::vector<std::string> ended;
  };
  auto seen = std::make_shared<Seen>();
  McpClient client([seen](ClientEvent event) {
    std::lock_guard lock(seen->mutex);
    if (auto* line = std::get_if<ClientLogLine>(&event)) seen->logs.push_back(line->text);
    if (auto* end = std::get_if<ClientEnded>(&event)) seen->ended.push_back(end->reason);
  });
  // Client and transport need each other, so they are joined in two steps: the transport is
  // started with the client's sink, then attached to the client before the first request.
  auto spawned = stdio_spawn({.command = "python3", .program = "/usr/bin/python3", .args = {"-c", kNumberingServer}, .cwd = "/"},
                             client.transport_sink());
  ASSERT_TRUE(spawned) << spawned.error().message();
  client.attach(*spawned);

  constexpr int kThreads = 6;
  constexpr int kEach = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto answer = client.request("echo", {{"caller", t}, {"i", i}}, std::chrono::seconds(30));
        // The server sends the params back as the result, so an answer that went to the wrong
        // caller differs in "caller" or "i". A failed request counts as wrong too.
        if (!answer || *answer != nlohmann::json{{"caller", t}, {"i", i}}) ++wrong;
      }
    });
  }
  for (auto& thread : callers) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  {
    // Every line reached the client once and in the order the server wrote it.
    std::lock_guard lock(seen->mutex);
    // 6 threads with 40 requests each make 240 lines, from "[info] 1" at index 0 to "[info] 240"
    // at index 239. No wait is needed: each line precedes its answer, and all answers are in.
    ASSERT_EQ(seen->logs.size(), static_cast<std::size_t>(kThreads * kEach));
    for (std::size_t i = 0; i < seen->logs.size(); ++i) ASSERT_EQ(seen->logs[i], "[info] " + std::to_string(i + 1));
  }

  // Output that comes after the last caller has left is read all the same.
  ASSERT_TRUE(client.request("later", nlohmann::json::object(), std::chrono::seconds(30)));
  EXPECT_TRUE(wait_until([&] {
    std::lock_guard lock(seen->mutex);
    return !seen->logs.empty() && seen->logs.back() == "[info] after";
  }));

  // A server that leaves without answering ends the request as a lost connection, not a time-out.
  auto began = std::chrono::steady_clock::now();
  // The limit of 60 seconds is twice the time checked below, so a request that merely ran out
  // could not pass as a quick disconnect.
  auto quit = client.request("quit", nlohmann::json::object(), std::chrono::seconds(60));
  ASSERT_FALSE(quit);
  EXPECT_EQ(quit.error().kind, McpError::Kind::Disconnected) << quit.error().display();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  EXPECT_TRUE(wait_until([&] {
    std::lock_guard lock(seen->mutex);
    return seen->ended.size() == 1;
  }));
}

TEST(StdioTransport, AServerIgnoringItsEndIsKilledWithItsGrandchild) {
  Recorder recorder;
  testing::TempFolder folder;
  auto pid_file = (folder / "grandchild").string();
  // The background sleep is the grandchild and $! its pid. With `exec 0<&-` the server has closed
  // its own input, so closing the pipe on this side gives it nothing to react to.
  auto transport = shell("sleep 300 & echo $! > " + pid_file + "; trap '' TERM HUP; exec 0<&-; while :; do sleep 1; done",
                         recorder);
  // The shell creates the file before echo writes to it, so existence alone could still mean an
  // empty file and a failing stoi.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pid_file) && std::filesystem::file_size(pid_file) > 0; }));
  pid_t grandchild = std::stoi(testing::file_bytes_of(pid_file));
  transport->close();
  // The server ignores its end and every polite signal: only the kill can end it.
  ASSERT_TRUE(wait_until([&] { return !recorder.closed().empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(recorder.closed(), (std::vector<std::string>{"stopped"}));
  // A killed process stays visible as a zombie, state Z, until its new parent reaps it, so that
  // counts as ended too.
  EXPECT_TRUE(wait_until([&] {
    auto info = platform::read_process(grandchild);
    return !info || info->state == 'Z';
  }, std::chrono::seconds(3)));
}

// Each script ends in a 300 second sleep, so the closing event cannot come from the program
// leaving: the transport has to end the connection for the stated reason. In the first case 3000
// bytes arrive without a newline under a cap of 1000, so the line is refused before it is
// complete.
TEST(StdioTransport, ADeadConnectionEndsAtOnce) {
  struct Case {
    std::string script;
    std::size_t cap;
    std::string reason;
  };
  const Case cases[] = {
      {"head -c 3000 /dev/zero | tr '\\0' x; sleep 300", 1000, "protocol error: message too large"},
      {"exec 1>&-; sleep 300", kStdioLineCap, "protocol error: the server closed its output"},
      // A message a million levels deep: refused before it is parsed, and the program runs on.
      {"printf '{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":'; head -c 1000000 /dev/zero | tr '\\0' '['; "
       "head -c 1000000 /dev/zero | tr '\\0' ']'; printf '}\\n'; sleep 300",
       kStdioLineCap, "protocol error: a message is nested more than 512 levels deep"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    auto transport = shell(c.script, recorder, c.cap);
    // A loaded machine takes seconds to write and scan the million-level message.
    ASSERT_TRUE(wait_until([&] { return !recorder.closed().empty(); }, std::chrono::seconds(30))) << c.reason;
    EXPECT_EQ(recorder.closed(), (std::vector<std::string>{c.reason}));
    // The pid can still be asked for after the end. The process is looked up once, without
    // polling, so it must be gone before the closing event is handed on.
    auto pid = static_cast<pid_t>(*transport->pid());
    EXPECT_FALSE(platform::read_process(pid)) << "the server still runs";
  }
}

TEST(StdioTransport, ALineOfExactlyTheCapIsRead) {
  Recorder recorder;
  // {"x":"…"} of exactly 2000 bytes, then one of 2001.
  std::string body(2000 - 8, 'y');
  // The frame {"x":""} takes 8 bytes and the body 1992, so the first line has exactly 2000 without
  // its newline. The extra y makes the second one 2001.
  auto transport = shell("printf '{\"x\":\"" + body + "\"}\\n'; printf '{\"x\":\"" + body + "y\"}\\n'; sleep 300",
                         recorder, 2000);
  ASSERT_TRUE(wait_until([&] { return !recorder.closed().empty(); }));
  // The line at the cap is delivered before the longer one ends the connection.
  EXPECT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.closed(), (std::vector<std::string>{"protocol error: message too large"}));
}

// The script logs "eof" when its input ends. Had the second child inherited the write end of the
// first one's input pipe, closing the first transport would not end that input and the line would
// never come. The second must be started while the first is open for this to be tested.
TEST(StdioTransport, ClosingOneOfTwoEndsOnlyItsInput) {
  Recorder first, second;
  const std::string script = "while read -r line; do :; done; echo eof >&2; sleep 300";
  auto a = shell(script, first);
  auto b = shell(script, second);
  a->close();
  ASSERT_TRUE(wait_until([&] { return !first.closed().empty(); }));
  // Read right after the closing event, so "eof" has to be handed on before it.
  EXPECT_EQ(first.logs(), (std::vector<std::string>{"eof"}));
  EXPECT_TRUE(second.logs().empty());
  EXPECT_TRUE(second.closed().empty());
  b->close();
  ASSERT_TRUE(wait_until([&] { return !second.closed().empty(); }));
}

// A failed start is returned by stdio_spawn itself, not sent as an event. The message names
// `command`, "nope", and not the path in `program`, followed by the system's text for the error.
TEST(StdioTransport, AProgramThatCannotStart) {
  Recorder recorder;
  auto transport = stdio_spawn({.command = "nope", .program = "/nonexistent/nope", .cwd = "/"}, recorder.sink());
  ASSERT_FALSE(transport);
  EXPECT_EQ(transport.error().message(), "could not start nope: No such file or directory");
}

// The limit is 2000 bytes, and the ellipsis is added on top of it. The euro sign takes 3 bytes, so
// 1999 letters plus one make 2002; a cut at 2000 would keep a third of the sign, so the cut moves
// back to 1999.
TEST(StdioTransport, LogLinesAreCutAtACharacterBoundary) {
  EXPECT_EQ(log_line_cut(std::string(2000, 'a')), std::string(2000, 'a'));
  EXPECT_EQ(log_line_cut(std::string(3000, 'a')), std::string(2000, 'a') + "\u2026");
  auto euros = std::string(1999, 'a') + "\u20ac";
  EXPECT_EQ(log_line_cut(euros), std::string(1999, 'a') + "\u2026");
}

}  // namespace
}  // namespace zuvo::tools
