// The hooks receiver over real loopback sockets: what it refuses and with which status, its
// connection cap, and a hook call that reaches a real terminal session.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "agents/hooks_receiver.hpp"
#include "agents/hooks_receiver_payload.hpp"
#include "state/app_state.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/app_handle.hpp"
#include "../terminals/terminal_test_support.hpp"
#include "test_paths.hpp"

namespace zuvo::agents {
namespace {

using platform::UniqueFd;
using namespace std::chrono_literals;
constexpr std::string_view kToken = "6f1c2d3e-0000-4000-8000-00000000abcd";

// Stands in for the terminals: accepts `kToken` alone and notes what the receiver passes on. The
// receiver calls it from its own threads while the test reads, so every access takes the mutex,
// and the list is handed out as a copy that can be examined without it.
class RecordingSink final : public terminals::HookSink {
 public:
  bool hook_token_valid(std::string_view token) override {
    std::lock_guard lock(mutex_);
    // Counted for refused tokens too, so a test can tell whether the receiver asked at all and how
    // many callers have got this far.
    ++token_checks_;
    return token == kToken;
  }
  void terminal_apply_hook(std::string_view token, terminals::HookEvent event) override {
    std::lock_guard lock(mutex_);
    applied_.emplace_back(std::string(token), std::move(event));
  }
  std::vector<std::pair<std::string, terminals::HookEvent>> applied() {
    std::lock_guard lock(mutex_);
    return applied_;
  }
  int token_checks() {
    std::lock_guard lock(mutex_);
    return token_checks_;
  }

 private:
  std::mutex mutex_;
  int token_checks_ = 0;
  std::vector<std::pair<std::string, terminals::HookEvent>> applied_;
};

// Port and address go into the structure in network byte order. The 15-second receive time-out
// turns a server that neither answers nor closes into a failed check instead of a test that hangs.
UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  timeval tv{.tv_sec = 15, .tv_usec = 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // The server may refuse a request and close before it has read everything. MSG_NOSIGNAL turns
    // the resulting SIGPIPE, which would end the test process, into an error return, and a partial
    // send continues with the rest.
    auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Everything the server sends until it closes.
std::string read_all(int fd) {
  std::string answer;
  char buffer[4096];
  while (true) {
    auto got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the server closed; a negative result is an error or the 15-second time-out. Each
    // ends the reading with whatever has arrived.
    if (got <= 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
}

// Closing just the sending side tells the server that no more bytes follow, while the answer can
// still come back. Requests that end too early depend on it: otherwise the server would go on
// waiting for the rest.
std::string round_trip(std::uint16_t port, std::string_view request) {
  auto fd = connect_to(port);
  send_all(fd.get(), request);
  ::shutdown(fd.get(), SHUT_WR);
  return read_all(fd.get());
}

std::string status_of(std::string_view answer) {
  // An answer without a line end comes back whole, since `substr` accepts `npos` as its length; no
  // answer gives an empty string.
  auto end = answer.find("\r\n");
  return std::string(answer.substr(0, end));
}

// A receiver on a port of its own for each test. The members initialise in order: `start` needs
// the sink, and `port` needs the running receiver.
struct Receiver {
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<HooksReceiver> receiver = HooksReceiver::start(sink).value();
  std::uint16_t port = receiver->port();

  // Builds a call that passes every check unless an argument says otherwise. Each line in
  // `extra_headers` must bring its own line end, and the announced length is that of `body`.
  std::string post(std::string_view path, std::string_view body, std::string extra_headers = {},
                   std::optional<std::string> host = std::nullopt, std::string token = std::string(kToken)) {
    auto request = fmt::format("POST {} HTTP/1.1\r\nHost: {}\r\nAuthorization: Bearer {}\r\n{}Content-Length: {}\r\n\r\n{}",
                               path, host.value_or(fmt::format("127.0.0.1:{}", port)), token, extra_headers,
                               body.size(), body);
    return round_trip(port, request);
  }
};

TEST(HooksReceiver, AnswersWithoutBodyAndHandsTheEventOn) {
  Receiver r;
  auto answer = r.post("/hook/PreToolUse", R"({"tool_name":"Bash","tool_input":{"command":"npm test"}})");
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // Read without waiting: the event has to reach the sink before the answer is complete.
  auto applied = r.sink->applied();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].first, kToken);
  EXPECT_EQ(applied[0].second.name, "PreToolUse");
  EXPECT_EQ(applied[0].second.detail, "npm test");
}

TEST(HooksReceiver, RefusesWhatIsNotAHookCallFromThisMachine) {
  Receiver r;
  const auto host = fmt::format("127.0.0.1:{}", r.port);
  // `headers` must be empty or end in a line end; the one added here is then the blank line that
  // closes the header block.
  const auto base = [&](std::string method, std::string path, std::string headers) {
    return fmt::format("{} {} HTTP/1.1\r\n{}\r\n", method, path, headers);
  };
  // Correct Host and token, so a case built on this fails for the one thing it changes.
  const auto auth = fmt::format("Host: {}\r\nAuthorization: Bearer {}\r\n", host, kToken);
  struct Case {
    std::string name;
    std::string request;
    std::string status;
  };
  // The statuses also fix the order of the checks. The bare GET has neither Host nor token and
  // still gets 405, and a chunked request gets 411 although it gives a length too. The header name
  // `host` passes in lower case, but the scheme `bearer` does not. A length of `+2` is read as 2
  // and matches its body `{}`. 67108865 is 64 MiB plus one byte. The padding header alone fills
  // the 16 KiB, so the rest takes the block over the limit.
  const Case cases[] = {
      {"GET is refused before any other check", base("GET", "/hook/Stop", ""), "HTTP/1.1 405 Method Not Allowed"},
      {"method case matters", base("post", "/hook/Stop", auth + "Content-Length: 0\r\n"), "HTTP/1.1 405 Method Not Allowed"},
      {"other path", base("POST", "/hooks/Stop", auth + "Content-Length: 0\r\n"), "HTTP/1.1 404 Not Found"},
      {"no event name", base("POST", "/hook/", auth + "Content-Length: 0\r\n"), "HTTP/1.1 404 Not Found"},
      {"query string", base("POST", "/hook/Stop?x=1", auth + "Content-Length: 0\r\n"), "HTTP/1.1 404 Not Found"},
      {"41-character event", base("POST", "/hook/" + std::string(41, 'a'), auth + "Content-Length: 0\r\n"),
       "HTTP/1.1 404 Not Found"},
      {"40-character event", base("POST", "/hook/" + std::string(40, 'a'), auth + "Content-Length: 0\r\n"),
       "HTTP/1.1 200 OK"},
      {"no Host", base("POST", "/hook/Stop", fmt::format("Authorization: Bearer {}\r\nContent-Length: 0\r\n", kToken)),
       "HTTP/1.1 403 Forbidden"},
      {"Host with another port",
       base("POST", "/hook/Stop", fmt::format("Host: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\nContent-Length: 0\r\n",
                                              r.port + 1, kToken)),
       "HTTP/1.1 403 Forbidden"},
      {"Host of another name",
       base("POST", "/hook/Stop", fmt::format("Host: evil.example:{}\r\nAuthorization: Bearer {}\r\nContent-Length: 0\r\n",
                                              r.port, kToken)),
       "HTTP/1.1 403 Forbidden"},
      {"localhost passes",
       base("POST", "/hook/Stop", fmt::format("host: localhost:{}\r\nAuthorization: Bearer {}\r\nContent-Length: 0\r\n",
                                              r.port, kToken)),
       "HTTP/1.1 200 OK"},
      {"any Origin", base("POST", "/hook/Stop", auth + "Origin: null\r\nContent-Length: 0\r\n"), "HTTP/1.1 403 Forbidden"},
      {"no token", base("POST", "/hook/Stop", fmt::format("Host: {}\r\nContent-Length: 0\r\n", host)),
       "HTTP/1.1 401 Unauthorized"},
      {"lower-case scheme",
       base("POST", "/hook/Stop", fmt::format("Host: {}\r\nAuthorization: bearer {}\r\nContent-Length: 0\r\n", host, kToken)),
       "HTTP/1.1 401 Unauthorized"},
      {"wrong token",
       base("POST", "/hook/Stop", fmt::format("Host: {}\r\nAuthorization: Bearer {}x\r\nContent-Length: 0\r\n", host, kToken)),
       "HTTP/1.1 401 Unauthorized"},
      {"chunked even with a length", base("POST", "/hook/Stop", auth + "Transfer-Encoding: chunked\r\nContent-Length: 0\r\n"),
       "HTTP/1.1 411 Length Required"},
      {"no length", base("POST", "/hook/Stop", auth), "HTTP/1.1 411 Length Required"},
      {"negative length", base("POST", "/hook/Stop", auth + "Content-Length: -1\r\n"), "HTTP/1.1 411 Length Required"},
      {"length with a plus", base("POST", "/hook/Stop", auth + "Content-Length: +2\r\n") + "{}", "HTTP/1.1 200 OK"},
      {"over 64 MiB", base("POST", "/hook/Stop", auth + "Content-Length: 67108865\r\n"), "HTTP/1.1 413 Content Too Large"},
      {"headers over 16 KiB", base("POST", "/hook/Stop", auth + "X-Pad: " + std::string(16 * 1024, 'p') + "\r\n"),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"closed in the middle of a line", fmt::format("POST /hook/Stop HTTP/1.1\r\nHost: 127.0"),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"blank line before the request line", "\r\n" + base("POST", "/hook/Stop", auth + "Content-Length: 0\r\n"),
       "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_of(round_trip(r.port, c.request)), c.status) << c.name;
  }
  // Only the three requests that passed every check reached the terminals.
  EXPECT_EQ(r.sink->applied().size(), 3u);
}

TEST(HooksReceiver, EmptyBearerIsRefusedWithoutAskingTheSink) {
  Receiver r;
  // A token of spaces is nothing once trimmed, so the refusal must come before any comparison with
  // a session's token.
  EXPECT_EQ(status_of(r.post("/hook/Stop", "", {}, std::nullopt, "   ")), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(r.sink->token_checks(), 0);
}

TEST(HooksReceiver, LargeBodiesAreDroppedAndShortOnesClosedSilently) {
  Receiver r;
  // Over 8 MiB but within 64 MiB: read and dropped, the event goes on with its name only.
  std::string big(9'000'000, ' ');
  // The object is exactly 20 bytes and replaces 20 spaces, so the body stays at 9,000,000 bytes,
  // above 8 MiB (8,388,608). It is still valid JSON with spaces after it: had it been parsed,
  // `tool_name` would be set.
  big.replace(0, 20, R"({"tool_name":"Bash"})");
  EXPECT_EQ(status_of(r.post("/hook/Stop", big)), "HTTP/1.1 200 OK");
  auto applied = r.sink->applied();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].second.name, "Stop");
  EXPECT_FALSE(applied[0].second.tool_name);

  // A body shorter than announced: no answer at all.
  auto request = fmt::format("POST /hook/Stop HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                             "Content-Length: 10\r\n\r\n{{}}",
                             r.port, kToken);
  // Two of the ten announced bytes arrive before the sending side closes. The caller gets no
  // status, and the count below stays at one because the event is not handed on.
  EXPECT_EQ(round_trip(r.port, request), "");
  EXPECT_EQ(r.sink->applied().size(), 1u);
}

TEST(HooksReceiver, HoldsItsConnectionCap) {
  Receiver r;
  // 64 callers that showed their token and still send their bodies hold every place.
  std::vector<UniqueFd> busy;
  for (int i = 0; i < 64; ++i) {
    busy.push_back(connect_to(r.port));
    // The headers are complete but none of the 100 announced bytes follow, so the connection stays
    // open, waiting for its body.
    send_all(busy.back().get(), fmt::format("POST /hook/Stop HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                                            "Content-Length: 100\r\n\r\n",
                                            r.port, kToken));
  }
  // Connecting alone does not prove that the server has read the headers. 64 token checks do, and
  // from then on these connections hold their places.
  ASSERT_TRUE(terminals::testing::eventually([&] { return r.sink->token_checks() == 64; }));
  EXPECT_EQ(r.receiver->open_connections(), 64u);

  // The 65th is closed without an answer.
  auto extra = connect_to(r.port);
  send_all(extra.get(), "POST /hook/Stop HTTP/1.1\r\n");
  // An empty answer, not an error status: the connection is turned away before its request is
  // answered.
  EXPECT_EQ(read_all(extra.get()), "");

  // Destroying the descriptors closes the callers' ends. The server notices on its own threads,
  // hence the wait before the places are tried again.
  busy.clear();
  ASSERT_TRUE(terminals::testing::eventually([&] { return r.receiver->open_connections() == 0; }));
  EXPECT_EQ(status_of(r.post("/hook/Stop", "{}")), "HTTP/1.1 200 OK");
}

// Whether the peer has closed `fd`, reading at most one byte: a time-out says it has not.
bool closed_by_server(int fd) {
  char byte;
  // Only an orderly close returns 0. The receive time-out set in `connect_to` returns -1, which
  // reads as still open.
  return ::recv(fd, &byte, 1, 0) == 0;
}

TEST(HooksReceiver, IdleConnectionsNeverKeepOutARealPost) {
  Receiver r;
  std::vector<UniqueFd> idle;
  // Far more than the 64 places. None of these has shown a token, so unlike the callers in the
  // test above they have to give way to a newcomer.
  for (int i = 0; i < 300; ++i) idle.push_back(connect_to(r.port));
  EXPECT_EQ(status_of(r.post("/hook/Stop", R"({"session_id":"s"})")), "HTTP/1.1 200 OK");
  EXPECT_EQ(r.sink->applied().size(), 1u);
  EXPECT_TRUE(closed_by_server(idle.front().get()));  // the oldest made room
  EXPECT_LE(r.receiver->open_connections(), 64u);

  // One that says nothing is closed after the first request's time-out, even with room to spare.
  HookReceiverLimits limits;
  // Short enough to test quickly. The 5-second bound below lies well under the client's own
  // 15-second time-out, so a pass means that the server did the closing.
  limits.first_request_timeout = 300ms;
  auto quick = HooksReceiver::start(r.sink, limits).value();
  auto silent = connect_to(quick->port());
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(closed_by_server(silent.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(HookPayload, FieldsAndDoingText) {
  struct Case {
    std::string name;
    std::string body;
    std::optional<std::string> doing;
  };
  const std::string long_command(300, 'x');
  // The doing text is the first line of a command that is not blank, with runs of spaces reduced
  // to one. 300 letters become 119 and an ellipsis, 120 characters in all. A path is shortened
  // only at a folder boundary and with matching case: `/work/app` does not shorten
  // `/work/apple/x.rs`. An unfamiliar tool such as `Zap` shows its path in full even when it lies
  // under `cwd`. A question takes precedence over the description, which is the fallback for an
  // empty list.
  const Case cases[] = {
      {"blank first line", R"({"tool_name":"Bash","tool_input":{"command":"  \n  npm    run   test\nnext"}})", "npm run test"},
      {"long command", R"({"tool_name":"Bash","tool_input":{"command":")" + long_command + R"("}})",
       std::string(119, 'x') + "\u2026"},
      {"path under cwd", R"({"cwd":"/work/app/","tool_name":"Edit","tool_input":{"file_path":"/work/app/src/main.rs"}})",
       "src/main.rs"},
      {"sibling folder", R"({"cwd":"/work/app","tool_name":"Edit","tool_input":{"file_path":"/work/apple/x.rs"}})",
       "/work/apple/x.rs"},
      {"case matters", R"({"cwd":"/Work/App","tool_name":"Read","tool_input":{"file_path":"/work/app/x.rs"}})",
       "/work/app/x.rs"},
      {"notebook", R"({"cwd":"/w","tool_name":"NotebookEdit","tool_input":{"file_path":"/w/a.ipynb"}})", "a.ipynb"},
      {"task", R"({"tool_name":"Task","tool_input":{"subagent_type":"reviewer"}})", "reviewer"},
      {"other tool takes a path unchanged", R"({"cwd":"/w","tool_name":"Zap","tool_input":{"file_path":"/w/a"}})", "/w/a"},
      {"question", R"({"tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Which  branch?"}],"description":"d"}})",
       "Which branch?"},
      {"no questions", R"({"tool_name":"AskUserQuestion","tool_input":{"questions":[],"description":"d"}})", "d"},
      {"input not an object", R"({"tool_name":"Bash","tool_input":"ls"})", std::nullopt},
      {"no tool name", R"({"tool_input":{"command":"ls"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hook_payload_read("PreToolUse", c.body).detail, c.doing) << c.name;
  }

  // One body for the rules on optional fields: text is trimmed, blank or non-text values count as
  // absent, and a null `reason` gives way to `trigger`.
  auto event = hook_payload_read(
      "Stop", R"({"session_id":" abc ","prompt":"  ","message":7,"reason":null,"trigger":"auto","agent_id":null,
                 "last_assistant_message":"done\n\nall","error":"boom"})");
  EXPECT_EQ(event.session_id, "abc");
  EXPECT_FALSE(event.prompt);
  EXPECT_FALSE(event.message);
  EXPECT_EQ(event.reason, "auto");
  EXPECT_EQ(event.last_assistant_message, "done all");
  EXPECT_EQ(event.error, "boom");
  // A null `agent_id` counts as absent, but any other value marks a subagent, even `false`, as the
  // next check shows.
  EXPECT_FALSE(event.is_subagent);
  EXPECT_TRUE(hook_payload_read("Stop", R"({"agent_id":false})").is_subagent);

  // Well-formed JSON nested 100,000 arrays deep. It must come back like an unreadable body,
  // without its `session_id`, and without exhausting the stack.
  std::string deep = R"({"session_id":"s","tool_input":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  // Text that is not JSON, an array at the top level and an object with text after it end the same
  // way: the event keeps its name and has no fields.
  for (std::string body : {std::string("not json"), std::string("[1,2]"), std::string("{} x"), deep}) {
    auto only_name = hook_payload_read("Stop", body);
    EXPECT_EQ(only_name.name, "Stop");
    EXPECT_FALSE(only_name.session_id || only_name.tool_name || only_name.reason) << body;
  }
}

TEST(HookPayload, Abbreviation) {
  EXPECT_EQ(hook_abbreviate("  a \t b\n c  ", 10), "a b c");
  // A text of exactly the permitted length is left alone. One character more and the ellipsis
  // takes a place of its own, so a limit of 6 leaves five letters.
  EXPECT_EQ(hook_abbreviate("abcdef", 6), "abcdef");
  EXPECT_EQ(hook_abbreviate("abcdefg", 6), "abcde\u2026");
  // Characters, not bytes.
  EXPECT_EQ(hook_abbreviate("\u00e9\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u2026");
  // The root folder already ends in the separator, so just that one character is removed. A path
  // equal to the folder stays whole, since shortening it would leave nothing to show.
  EXPECT_EQ(hook_relative_path("/a/b", std::string("/")), "a/b");
  EXPECT_EQ(hook_relative_path("/a", std::string("/a")), "/a");
  EXPECT_EQ(hook_relative_path("/a/b", std::nullopt), "/a/b");
}

// A fake Claude Code in a real terminal session with a hook token calls the receiver through the
// hooks settings file; the session's hook state follows, and "agent-hook" names the session.
class EmitLog final : public EventHub {
 public:
  // Runs on the receiver's thread while the test reads through `emitted`, so both take the mutex.
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.emplace_back(std::string(event), payload);
  }
  // The channel calls have to exist for the class to be complete; this test looks at named events
  // alone.
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  std::vector<std::pair<std::string, nlohmann::json>> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> emitted_;
};

// The whole way round: typed text makes the fake agent post its hooks, the receiver finds the
// session by its token, and both the session's state and the event hub show the result. The hub
// and the state are in place before the receiver starts.
TEST(HooksReceiver, FakeAgentInATerminalMovesItsHookState) {
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto hub = std::make_shared<EmitLog>();
  app->set_event_hub(hub);
  auto state = std::make_shared<AppState>();
  app->manage(state);
  auto receiver = HooksReceiver::start(terminals::make_hook_sink(app, state->terminals)).value();

  auto dir = std::filesystem::path(::testing::TempDir()) / fmt::format("hooks_fake_{}", ::getpid());
  std::filesystem::create_directories(dir);
  nlohmann::json hooks = nlohmann::json::object();
  for (std::string event : {"UserPromptSubmit", "PreToolUse", "PostToolUse", "Stop"}) {
    // The settings name the variable, not the token: the header refers to it and `allowedEnvVars`
    // lists it, so the token itself does not end up in the file. The event name is the last part
    // of the path, where the receiver looks for it.
    nlohmann::json handler = {{"allowedEnvVars", nlohmann::json::array({"ZUVO_HOOK_TOKEN"})},
                               {"headers", {{"Authorization", "Bearer $ZUVO_HOOK_TOKEN"}}},
                               {"type", "http"},
                               {"url", fmt::format("http://127.0.0.1:{}/hook/{}", receiver->port(), event)}};
    nlohmann::json matcher = nlohmann::json::object();
    matcher["hooks"] = nlohmann::json::array({handler});
    // Each event maps to a list with one matcher object, whose `hooks` list holds the single
    // handler.
    hooks[event] = nlohmann::json::array({matcher});
  }
  auto settings = dir / "claude-hooks.json";
  std::ofstream(settings) << nlohmann::json{{"hooks", hooks}}.dump();
  auto log = dir / "agent.log";

  terminals::testing::Terminals terms;
  // Must come before `start`: a session started in another registry would not be found by the
  // sink, and its hooks would have no effect.
  terms.registry = state->terminals;  // the registry the sink searches
  const std::string token(kToken);
  auto info = terms.start(std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/agents/bin/claude",
                          {"--settings=" + settings.string()}, nullptr, 80, 24, [&](terminals::TerminalOptions& o) {
                            // The same token goes to the session and, below, into the agent's
                            // environment. The receiver matches a call to its session through it,
                            // so the two must be equal.
                            o.hook_token = token;
                            o.agent_id = "claude";
                            o.agent = true;
                            o.env.emplace_back("ZUVO_HOOK_TOKEN", token);
                            o.env.emplace_back("FAKE_AGENT_LOG", log.string());
                            o.env.emplace_back("FAKE_AGENT_BUSY", "0.2");
                          });
  ASSERT_TRUE(info) << info.error().message();
  auto session = terms.session(info->id);
  // Waits until the agent shows its prompt sign, so that the text below is typed into a program
  // that is ready for it. The minute allows for a slow start.
  ASSERT_TRUE(terminals::testing::eventually([&] {
    auto screen = terminals::terminal_screen(*terms.registry, info->id);
    return screen && std::ranges::any_of(*screen, [](const std::string& row) { return row.find("\u276f") != std::string::npos; });
  }, 60s));
  // No hook state exists until the first event arrives, so what is found later comes from the
  // calls.
  ASSERT_FALSE(session->info_copy().hook);

  // The carriage return is the Enter key, which submits the line.
  ASSERT_TRUE(terminals::terminal_write_bytes(*terms.registry, info->id, "fix the build\r"));
  ASSERT_TRUE(terminals::testing::eventually([&] {
    auto hook = session->info_copy().hook;
    // Stop is the last of the four events, so once it shows the others have been applied.
    return hook && hook->event == "Stop";
  }, 60s));
  auto hook = *session->info_copy().hook;
  EXPECT_EQ(hook.state, terminals::HookStateKind::Ready);
  // The prompt arrived with the first event and has to survive the later ones.
  EXPECT_EQ(hook.prompt, "fix the build");
  EXPECT_EQ(hook.events, 4u);
  // The receiver's thread emits each change just after it applies it, so the last may still be on its way.
  auto agent_hooks = [&] {
    std::vector<nlohmann::json> ids;
    for (const auto& [event, payload] : hub->emitted()) {
      if (event == "agent-hook") ids.push_back(payload);
    }
    return ids;
  };
  // The result of the wait is not checked: if events are missing, the comparison below fails and
  // prints those that did come.
  terminals::testing::eventually([&] { return agent_hooks().size() >= 4; }, 10s);
  // Four times the session's id, one for each hook; an additional event would fail this too.
  EXPECT_EQ(agent_hooks(), std::vector<nlohmann::json>(4, info->id));
}

}  // namespace
}  // namespace zuvo::agents
