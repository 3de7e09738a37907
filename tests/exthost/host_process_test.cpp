// The extension host's start, handshake, relay and stop, against the fake host. Suites are kept
// apart so that each stays well under a minute: the handshake and the ends wait in real time.
#include <gtest/gtest.h>

#include <thread>

#include "exthost/exthost_test_support.hpp"
#include "lsp/framing.hpp"

namespace zuvo::exthost {
namespace {

using testing::event_data;
using testing::HostHarness;
using testing::message;
using testing::outcome;

std::size_t count_events(const std::vector<nlohmann::json>& events, std::string_view kind) {
  return static_cast<std::size_t>(std::ranges::count_if(events, [&](const auto& e) { return e["event"] == kind; }));
}

TEST(ExtHost, StartsRelaysAndNumbersGenerations) {
  HostHarness h;
  h.behave("env");
  auto first = h.start(1);
  ASSERT_TRUE(first.ok) << first.value.dump();
  EXPECT_EQ(first.value["generation"], 1);
  EXPECT_GT(first.value["pid"].get<std::int64_t>(), 0);
  nlohmann::ordered_json expected_tail = {{"node", h.node.string()}, {"nodeVersion", "v20.11.1"}, {"script", h.script.string()}};
  auto answer = nlohmann::ordered_json::parse(first.value.dump());
  EXPECT_EQ(std::vector<std::string>({"generation", "pid", "node", "nodeVersion", "script"}),
            [&] { std::vector<std::string> keys; for (auto& [k, v] : answer.items()) keys.push_back(k); return keys; }());
  for (auto& [key, value] : expected_tail.items()) EXPECT_EQ(answer[key], value) << key;
  EXPECT_TRUE(std::filesystem::is_directory(h.app.state->data_dir / "exthost"));

  // The host was started with its port, in the data folder (no workspace), with the script.
  auto events = h.until(1, [](const auto& e) { return !e.empty(); });
  ASSERT_FALSE(events.empty());
  auto info = nlohmann::json::parse(events[0]["data"].get<std::string>());
  EXPECT_EQ(info["cwd"], h.app.state->data_dir.string());
  EXPECT_EQ(info["argv"], nlohmann::json({"--enable-source-maps", h.script.string()}));

  const std::vector<std::string> messages = {R"({"id":1})", "", "{\"t\":\"d\u00e9j\u00e0 \u2713\"}", std::string(300000, 'z')};
  ASSERT_TRUE(h.send(1, messages).ok);
  ASSERT_TRUE(h.send(1, {}).ok);
  events = h.until(1, [](const auto& e) { return e.size() >= 5; });
  auto echoed = event_data(events, "message");
  EXPECT_EQ(std::vector<std::string>(echoed.begin() + 1, echoed.end()), messages);

  // A second start stops the first (its exit is reported) and gets the next generation; the old
  // generation is refused from then on.
  h.behave("echo");
  testing::TempDir project;
  h.app.open({project.path()});
  EXPECT_EQ(h.started(2), 2u);
  EXPECT_EQ(h.until_exit(1).back()["code"], 0);
  EXPECT_EQ(message(h.send(1, {"{}"})), "not found: the extension host is not running");
  ASSERT_TRUE(h.send(2, {"again"}).ok);
  EXPECT_EQ(event_data(h.until(2, [](const auto& e) { return !e.empty(); }), "message"), std::vector<std::string>{"again"});

  EXPECT_TRUE(h.app.run("exthost_stop").ok);
  EXPECT_EQ(h.until_exit(2).back()["code"], 0);
  EXPECT_EQ(message(h.send(2, {"{}"})), "not found: the extension host is not running");
  EXPECT_TRUE(h.app.run("exthost_stop").ok);  // nothing to stop

  auto audit = h.app.run("audit_list", {{"limit", 10}});
  EXPECT_NE(audit.value.dump().find("exthost.start"), std::string::npos) << audit.value.dump();
}

TEST(ExtHost, StartRefusals) {
  HostHarness h;
  h.behave("exit 1");
  auto exited = h.start(1);
  EXPECT_EQ(outcome(exited), "Internal");
  EXPECT_EQ(message(exited), "the extension host exited at start (exit code: 1): the host could not load");
  EXPECT_EQ(message(h.send(1, {"{}"})), "not found: the extension host is not running");

  // A missing script is named; a running host was stopped first.
  h.behave("echo");
  auto generation = h.started(2);
  std::filesystem::remove(h.script);
  auto missing = h.start(3);
  EXPECT_EQ(message(missing), "not found: the extension host script " + h.script.string() + " is missing");
  EXPECT_EQ(h.until_exit(2).back()["event"], "exit");
  EXPECT_EQ(message(h.send(generation, {"{}"})), "not found: the extension host is not running");

  // The events thread of a failed start ends without sending anything.
  EXPECT_TRUE(h.events->messages(1).empty());
  EXPECT_TRUE(h.events->messages(3).empty());

  EXPECT_EQ(message(h.send(generation, {"{}", std::string(kMaxHostMessage + 1, ' ')})),
            "invalid input: extension host message too large");

  // A Node.js that does not answer its version is refused as not running, whatever the host did.
  h.behave("echo");
  ExtHostState state;
  auto broken = exthost_spawn(state, {"/bin/false", h.script, h.script.parent_path()},
                              std::make_shared<ExtHostEmitter>(std::make_shared<EventQueue>()));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "not found: /bin/false does not run");
}

TEST(ExtHostHandshake, WrongTokenAndSilenceAreClosedWhileTheHostGetsIn) {
  HostHarness h;
  h.behave("probe_then_echo");
  auto generation = h.started(1);
  ASSERT_EQ(generation, 1u);
  ASSERT_TRUE(h.send(generation, {"ping"}).ok);
  auto events = h.until(1, [](const auto& e) { return count_events(e, "message") >= 1 && count_events(e, "log") >= 2; });
  EXPECT_EQ(event_data(events, "log"), (std::vector<std::string>{"wrong token closed", "silent connection closed"}));
  // The token frame itself is never relayed.
  EXPECT_EQ(event_data(events, "message"), std::vector<std::string>{"ping"});
}

TEST(ExtHostEnds, EndsOfTheHost) {
  struct Case {
    std::string mode;
    nlohmann::json code;
    std::vector<std::string> logs;
  };
  const Case cases[] = {
      // Closes and exits: its code, no log line.
      {"close 3", 3, {}},
      // Closes and lingers: killed after 5 s, code unknown.
      {"close stay", nullptr, {}},
      // A frame the framing refuses: one log line, then the end.
      {"badframe", nullptr, {"[zuvo] extension host connection: language server sent invalid UTF-8"}},
  };
  for (const auto& c : cases) {
    HostHarness h;
    h.behave(c.mode);
    h.started(1);
    auto events = h.until_exit(1);
    ASSERT_FALSE(events.empty()) << c.mode;
    EXPECT_EQ(events.back()["code"], c.code) << c.mode;
    EXPECT_EQ(event_data(events, "log"), c.logs) << c.mode;
  }
}

TEST(ExtHostEnds, StopKillsAHostThatIgnoresItsClosedConnection) {
  HostHarness h;
  h.behave("linger");
  auto generation = h.started(1);
  auto pid = h.app.state->exthost->host->child()->pid();
  EXPECT_TRUE(h.app.run("exthost_stop").ok);
  // Killed at the end of the grace: SIGKILL, as a shell reports it.
  EXPECT_EQ(h.until_exit(1).back()["code"], 128 + SIGKILL);
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(message(h.send(generation, {"{}"})), "not found: the extension host is not running");
}

TEST(ExtHost, BurstArrivesInOrderInBatchesOfAtMost256) {
  HostHarness h;
  h.behave("burst 1000");
  h.started(1);
  auto events = h.until(1, [](const auto& e) { return e.size() >= 1000; });
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(event_data(events, "message"), expected);
  for (const auto& batch : h.events->messages(1)) {
    EXPECT_TRUE(batch.is_array());
    EXPECT_GE(batch.size(), 1u);
    EXPECT_LE(batch.size(), kBatchEvents);
  }
}

TEST(ExtHost, LogLinesAreCutAtACharacterBoundary) {
  HostHarness h;
  h.behave("lines");
  h.started(1);
  // The last line of standard error has no LF: it is a line once the stream ends with the host.
  auto events = h.until(1, [](const auto& e) { return count_events(e, "log") >= 5; });
  EXPECT_TRUE(h.app.run("exthost_stop").ok);
  events = h.until(1, [](const auto& e) { return count_events(e, "log") >= 6 && count_events(e, "exit") == 1; });
  auto logs = event_data(events, "log");
  std::string euros;
  for (int i = 0; i < 1333; ++i) euros += "\u20ac";
  // Standard output and standard error are read apart: each stream keeps its own order.
  std::vector<std::string> out, err;
  for (const auto& line : logs) (line.starts_with("bad") || line == "last" ? err : out).push_back(line);
  EXPECT_EQ(out, (std::vector<std::string>{"abc", std::string(4000, 'x'), euros, std::string(4000, 'y')}));
  EXPECT_EQ(err, (std::vector<std::string>{"bad \uFFFD byte", "last"}));
}

TEST(ExtHost, BacklogOfAHostThatDoesNotRead) {
  HostHarness h;
  h.behave("noread");
  auto generation = h.started(1);
  auto& state = *h.app.state->exthost;
  const auto& pending = state.host->input()->pending;
  ASSERT_TRUE(exthost_send(state, generation, std::vector<std::string>{std::string(kMaxHostMessage, 'm')}));
  // Once the socket's buffers are full, what waits stays as it is.
  std::uint64_t settled = pending.load();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pending.load() == settled) break;
    settled = pending.load();
  }
  // Exactly up to the limit is taken; any byte more is refused and leaves the count as it was.
  const std::string half(kMaxHostMessage / 2, 'h');
  auto room = kMaxHostBacklog - settled - lsp::frame_message(half).size();
  std::size_t body = room - 20;
  while (body + std::string("Content-Length: \r\n\r\n").size() + std::to_string(body).size() > room) --body;
  std::string fitting(body, 'f');
  ASSERT_EQ(lsp::frame_message(fitting).size(), room);
  ASSERT_TRUE(exthost_send(state, generation, std::vector<std::string>{half, fitting}));
  EXPECT_EQ(pending.load(), kMaxHostBacklog);
  auto full = pending.load();
  auto refused = exthost_send(state, generation, std::vector<std::string>{"ab"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "The extension host is not reading its input. Restart it (Developer: Restart Extension Host).");
  EXPECT_EQ(pending.load(), full);
  EXPECT_EQ(message(h.send(generation, {"a", std::string(kMaxHostMessage + 1, 'x')})),
            "invalid input: extension host message too large");
  EXPECT_EQ(pending.load(), full);
}

TEST(ExtHostHandshake, HostThatNeverConnects) {
  HostHarness h;
  h.behave("never");
  // A short limit, long enough for the fake host to have written its line under load.
  const auto limit = std::chrono::seconds(2);
  h.app.state->exthost->connect_limit = limit;
  const auto started = std::chrono::steady_clock::now();
  auto reply = h.start(1);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, limit);
  EXPECT_LT(waited, kConnectLimit);
  EXPECT_EQ(outcome(reply), "Internal");
  EXPECT_EQ(message(reply), "the extension host did not connect in time: waiting for nothing");
  EXPECT_EQ(h.app.state->exthost->host, nullptr);
}

}  // namespace
}  // namespace zuvo::exthost
