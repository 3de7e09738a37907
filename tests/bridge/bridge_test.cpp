/*
 * Drives a started bridge over its TCP port, with plain HTTP requests and WebSocket pages, and
 * puts four small stub commands behind it. The fixture builds app, dispatcher and bridge anew for
 * each test; a test that needs other limits calls start() again and must take port and key
 * afterwards. Requests go in through post() or as raw text, and the stubs note what reached them
 * in globals that the test then reads. Channel messages and events come back through PageClient,
 * which shows the app's key first and then claims a channel or listens to an event.
 */
#include "bridge/bridge.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "bridge_test_client.hpp"

namespace zuvo::bridge {
namespace {

using testing::PageClient;
using testing::Post;
using testing::post_text;
using testing::raw_exchange;

// What the test commands saw; reset by each fixture.
std::atomic<int> g_calls{0};
// Guards the two strings below. The test's thread is blocked in its request while a command fills
// them, so writer and reader are different threads; the counter is atomic and needs no lock.
std::mutex g_seen_mutex;
std::string g_seen_body;
std::string g_seen_name;

// The call is counted before the arguments are read, so a request that gets this far with bad
// arguments still counts as run.
commands::Reply record_write(commands::CommandContext& ctx) {
  ++g_calls;
  // Read before `data`, so an empty body is reported as a missing `id`, which is the text the
  // tests expect.
  auto id = ctx.arg<std::uint32_t>("id");
  auto data = ctx.arg<std::string>("data");
  return commands::Reply::success({{"id", id}, {"data", data}});
}

commands::Reply record_put(commands::CommandContext& ctx) {
  ++g_calls;
  std::lock_guard lock(g_seen_mutex);
  // The placeholder keeps an absent body apart from an empty one, which would be stored as an
  // empty string.
  g_seen_body = ctx.raw_body().value_or("<no raw body>");
  g_seen_name = ctx.header("x-zuvo-name").value_or("<no name>");
  return commands::Reply::success({{"size", g_seen_body.size()}});
}

// Sends `count` messages from each of `threads` threads into its channel.
commands::Reply burst(commands::CommandContext& ctx) {
  ++g_calls;
  auto channel = ctx.channel_arg();
  auto threads = ctx.arg<std::uint32_t>("threads");
  auto count = ctx.arg<std::uint32_t>("count");
  // Declared after `channel`, so it is destroyed first: each jthread joins there, while the
  // channel and `count` it refers to still exist. The command therefore returns only after the
  // last message was sent, and the channel's end follows all of them.
  std::vector<std::jthread> senders;
  for (std::uint32_t t = 0; t < threads; ++t)
    senders.emplace_back([&, t] {
      // Each thread sends its own 0, 1, 2... in order; how the threads mix is left open. `t` is
      // captured by value because the outer loop goes on changing it.
      for (std::uint32_t i = 0; i < count; ++i) channel.send({{"thread", t}, {"seq", i}});
    });
  return commands::Reply::success();
}

// Puts the command's name into the error, so the answer also shows which name the dispatcher
// passed on.
commands::Reply fails(commands::CommandContext& ctx) {
  ++g_calls;
  return commands::Reply::error(CommandError::not_found(std::string(ctx.command())));
}

// Names outside this table, such as git_status or the differently cased Terminal_write, must be
// answered as not found.
const commands::Binding kBindings[] = {
    {"terminal_write", record_write},
    {"chat_file_put", record_put},
    {"terminal_spawn", burst},
    {"terminal_kill", fails},
};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  // Has to return void, because ASSERT_TRUE leaves the function with a plain return. Calling it
  // again replaces the bridge SetUp() made.
  void start(BridgeLimits limits) {
    g_calls = 0;
    // On a second call the old bridge must go before the app it was started with is replaced.
    bridge_.reset();
    app_ = App::create({.main_thread_inline = true, .runtime_threads = 4});
    auto dispatcher = std::make_shared<commands::Dispatcher>(app_, kBindings);
    auto started = Bridge::start(app_, dispatcher, {.limits = limits});
    ASSERT_TRUE(started) << started.error().message();
    bridge_ = std::move(*started);
    // Read from the new bridge after each start; text built with an earlier port would name the
    // wrong server in its Host and Origin.
    port_ = bridge_->port();
  }
  // Ends the bridge while the app and the rest of the fixture are still there.
  void TearDown() override { bridge_.reset(); }

  // An empty key means the right one. A request with no key at all cannot be made this way and has
  // to be written out as raw text.
  testing::RawAnswer post(Post post) {
    if (post.key.empty()) post.key = app_->invoke_key();
    return raw_exchange(port_, post_text(port_, post));
  }

  std::shared_ptr<App> app_;
  std::unique_ptr<Bridge> bridge_;
  std::uint16_t port_ = 0;
};

TEST_F(BridgeTest, RefusesForeignAndMalformedRequestsBeforeRunningAnything) {
  BridgeLimits limits;
  // Small limits keep the oversized cases short: an 8000 byte padding header against 4096, and
  // bodies of over 2000 bytes against 1024.
  limits.header_bytes = 4096;
  limits.json_body_bytes = 1024;
  start(limits);
  const std::string port = std::to_string(port_);
  const std::string key = app_->invoke_key();
  std::string wrong_key = key;
  // Changes only the last character and keeps the length, so a comparison that stopped early would
  // let it pass. An `a` becomes `b` and anything else becomes `a`, so the result always differs.
  wrong_key.back() = wrong_key.back() == 'a' ? 'b' : 'a';
  const std::string body = R"({"id":1,"data":"x"})";
  // `head` must end with a line break, since more header lines follow it directly. Closing the
  // connection marks the end of the answer.
  auto request = [&](std::string head, const std::string& payload) {
    return head + "Content-Length: " + std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
  };
  const std::string own = "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port + "\r\n";
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string answer;  // checked when not empty
  };
  // Each case breaks one thing and keeps the rest in order, so its status belongs to that one
  // check. The chunked body announces no total length: its limit can only be noticed while
  // reading, when the 0x800 = 2048 bytes pass 1024. A preflight is refused as well, so a foreign
  // page gets no leave to send the key header.
  const Case cases[] = {
      {"no key", request("POST /ipc/terminal_write HTTP/1.1\r\n" + own, body), 403, ""},
      {"wrong key", request("POST /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + wrong_key + "\r\n", body),
       403, ""},
      {"key of another length", request("POST /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + key + "x\r\n", body),
       403, ""},
      {"rebinding Host",
       request("POST /ipc/terminal_write HTTP/1.1\r\nHost: evil.com:" + port + "\r\nOrigin: http://evil.com:" + port +
                   "\r\nX-Zuvo-Key: " + key + "\r\n",
               body),
       403, R"("the Host header does not name this server")"},
      {"Host on another port",
       request("POST /ipc/terminal_write HTTP/1.1\r\nHost: 127.0.0.1:1\r\nOrigin: http://127.0.0.1:" + port +
                   "\r\nX-Zuvo-Key: " + key + "\r\n",
               body),
       403, ""},
      {"foreign Origin",
       request("POST /ipc/terminal_write HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                   "\r\nOrigin: http://evil.com\r\nX-Zuvo-Key: " + key + "\r\n",
               body),
       403, R"("terminal_write is not available to this page")"},
      {"Origin differing in case",
       request("POST /ipc/terminal_write HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: HTTP://127.0.0.1:" +
                   port + "\r\nX-Zuvo-Key: " + key + "\r\n",
               body),
       403, R"("terminal_write is not available to this page")"},
      {"no Origin",
       request("POST /ipc/terminal_write HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Zuvo-Key: " + key + "\r\n", body),
       403, R"("terminal_write is not available to this page")"},
      {"preflight",
       request("OPTIONS /ipc/terminal_write HTTP/1.1\r\n" + own +
                   "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: x-zuvo-key\r\n",
               ""),
       403, ""},
      {"oversized header",
       request("POST /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + key + "\r\nX-Pad: " +
                   std::string(8000, 'p') + "\r\n",
               body),
       413, ""},
      {"oversized body", request("POST /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + key + "\r\n",
                                 R"({"id":1,"data":")" + std::string(2000, 'd') + "\"}"),
       413, ""},
      {"oversized chunked body",
       "POST /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + key +
           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n800\r\n" + std::string(0x800, 'd') + "\r\n0\r\n\r\n",
       413, ""},
      {"command by GET", "GET /ipc/terminal_write HTTP/1.1\r\n" + own + "X-Zuvo-Key: " + key + "\r\nConnection: close\r\n\r\n",
       405, ""},
      {"socket from a foreign Origin",
       "GET /ipc/ws HTTP/1.1\r\nHost: 127.0.0.1:" + port +
           "\r\nOrigin: http://evil.com\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       403, ""},
      {"page from a rebinding Host", "GET / HTTP/1.1\r\nHost: evil.com:" + port + "\r\nConnection: close\r\n\r\n", 403, ""},
  };
  for (const auto& c : cases) {
    auto answer = raw_exchange(port_, c.text);
    EXPECT_EQ(answer.status, c.status) << c.what;
    if (!c.answer.empty()) {
      EXPECT_EQ(answer.body, c.answer) << c.what;
    }
    // No refusal may repeat the key, not even one for a request that carried it.
    EXPECT_EQ(answer.body.find(key), std::string::npos) << c.what;
  }
  // Status codes alone would not show this: a command could have run before its request was
  // refused.
  EXPECT_EQ(g_calls, 0);

  // The same request with everything in order runs, from either own name.
  auto ok = raw_exchange(port_, request("POST /ipc/terminal_write HTTP/1.1\r\nHost: localhost:" + port +
                                            "\r\nOrigin: http://localhost:" + port + "\r\nX-Zuvo-Key: " + key + "\r\n",
                                        body));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(BridgeTest, CommandRoadAnswersValuesFailuresAndRawBodies) {
  struct Case {
    Post post;
    int status;
    nlohmann::json answer;
  };
  // An empty body counts as no arguments, not as bad JSON. Duplicate keys are looked for in each
  // object by itself: `k` twice inside `more` is refused, `k` once in each of two array elements
  // is fine. The escapes in plugin%3Aapp%7Cname stand for `:` and `|`. No window is set here, so
  // window and dialog calls that pass the ACL fail as headless, while the others are refused by
  // the ACL first.
  const Case cases[] = {
      {{"terminal_write", R"({"id":7,"data":"ls\n"})"}, 200, {{"id", 7}, {"data", "ls\n"}}},
      {{"terminal_write", R"({"id":"7","data":"x"})"},
       400,
       "invalid args `id` for command `terminal_write`: invalid type: string \"7\", expected u32"},
      {{"terminal_write", ""}, 400, "invalid args `id` for command `terminal_write`: command terminal_write missing required key id"},
      {{"terminal_kill", R"({})"}, 400, {{"kind", "NotFound"}, {"message", "terminal_kill was not found"}}},
      {{"git_status"}, 400, "Command git_status not found"},
      {{"Terminal_write"}, 400, "Command Terminal_write not found"},
      {{"terminal_write", "{not json"}, 400, "the request body is not JSON"},
      // nlohmann keeps the last of a repeated key; the bridge refuses the body instead.
      {{"terminal_write", R"({"id":7,"data":"x","id":8})"},
       400,
       "invalid args `id` for command `terminal_write`: duplicate field `id`"},
      {{"terminal_write", R"({"id":7,"data":"x","more":{"k":1,"k":2}})"},
       400,
       "invalid args `k` for command `terminal_write`: duplicate field `k`"},
      {{"terminal_write", R"({"id":7,"data":"x","more":[{"k":1},{"k":2}]})"}, 200, {{"id", 7}, {"data", "x"}}},
      {{"plugin:app|version"}, 200, ZUVO_VERSION},
      {{"plugin%3Aapp%7Cname"}, 200, "ZUVOFORGE"},
      {{"plugin:window|maximize"}, 400, "Command plugin:window|maximize not allowed by ACL"},
      {{"plugin:dialog|message"}, 400, "Command plugin:dialog|message not allowed by ACL"},
      {{"plugin:updater|check"}, 400, "Command plugin:updater|check not allowed by ACL"},
      {{"plugin:window|minimize"}, 400, "there is no window: the program runs headless"},
      {{"plugin:dialog|open", R"({"options":{}})"}, 400, "there is no window: the program runs headless"},
  };
  for (const auto& c : cases) {
    auto answer = post(c.post);
    EXPECT_EQ(answer.status, c.status) << c.post.command << " " << c.post.body;
    // Without exceptions a body that is not JSON becomes a discarded value, which equals no
    // expected answer.
    auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
    if (c.answer.is_object() && c.answer.contains("kind")) {
      // The error's message wording belongs to CommandError; the kind is what matters here.
      EXPECT_EQ(parsed.value("kind", ""), c.answer["kind"]) << answer.body;
    } else {
      EXPECT_EQ(parsed, c.answer) << c.post.command;
    }
  }

  // chat_file_put: the body's bytes reach the command untouched, with the name header.
  std::string bytes(300'000, '\0');
  // Because 7 is odd, the pattern runs through all 256 byte values, zero, line breaks and
  // non-ASCII bytes among them, so a text conversion on the way would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto put = post({"chat_file_put", bytes, "", "", "x-zuvo-name: a%20b.bin\r\nContent-Type: application/octet-stream\r\n"});
  EXPECT_EQ(put.status, 200);
  // Held to the end of the test, so no further chat_file_put may be posted below: the command
  // would wait for this lock.
  std::lock_guard lock(g_seen_mutex);
  EXPECT_EQ(g_seen_body, bytes);
  // The header arrives as sent; %20 is not decoded on the way.
  EXPECT_EQ(g_seen_name, "a%20b.bin");
}

TEST_F(BridgeTest, KeepAliveConnectionCarriesManyCommands) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port_});
  // Shared by all rounds, because a read may take in more than one response and the surplus must
  // be there for the next.
  beast::flat_buffer buffer;
  for (int i = 0; i < 50; ++i) {
    // 11 means HTTP/1.1, where a connection stays open unless one side says otherwise.
    http::request<http::string_body> request{http::verb::post, "/ipc/terminal_write", 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    request.set(http::field::origin, testing::own_origin(port_));
    request.set("X-Zuvo-Key", app_->invoke_key());
    request.body() = nlohmann::json{{"id", i}, {"data", "d"}}.dump();
    // Sets Content-Length from the body, so it has to come after the body is filled.
    request.prepare_payload();
    http::write(stream, request);
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    ASSERT_EQ(response.result_int(), 200);
    // The echoed id ties each answer to its own request and not to an earlier one on the same
    // connection.
    EXPECT_EQ(nlohmann::json::parse(response.body())["id"], i);
  }
  EXPECT_EQ(g_calls, 50);
}

TEST_F(BridgeTest, ABodyIsReadHoweverItArrives) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  // Ends after a header line, without the blank one, so that sized() and chunked() can add their
  // own framing. It asks for no close, as some cases send two requests on one connection.
  const std::string head = "POST /ipc/terminal_write HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nOrigin: " + testing::own_origin(port_) + "\r\nX-Zuvo-Key: " + app_->invoke_key() +
                           "\r\n";
  auto sized = [&](int id) {
    std::string body = nlohmann::json{{"id", id}, {"data", "d"}}.dump();
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  auto chunked = [&](int id) {
    std::string body = nlohmann::json{{"id", id}, {"data", "d"}}.dump();
    // Chunk sizes are written in hex. The body {"data":"d","id":3} has 19 bytes, so it goes out as
    // a chunk of 9 and one of 10, announced as `a`.
    auto half = body.size() / 2;
    return head + "Transfer-Encoding: chunked\r\n\r\n" + fmt::format("{:x}\r\n", half) + body.substr(0, half) +
           "\r\n" + fmt::format("{:x}\r\n", body.size() - half) + body.substr(half) + "\r\n0\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::vector<std::string> writes;  // written apart, with a pause between
    std::vector<int> ids;             // the answers expected, in order
  };
  const std::string first = sized(1);
  const std::string cut_chunked = chunked(3);
  // Where the cuts fall: 12 bytes from the end of the chunked text leaves 5 of the second chunk's
  // 10 bytes for the later write, and the first 30 bytes of a request stop inside its request
  // line, after `HTTP/`. What was read past one request must be kept for the next.
  const Case cases[] = {
      {"the header apart from its body", {first.substr(0, first.find("\r\n\r\n") + 4), first.substr(first.find("\r\n\r\n") + 4)}, {1}},
      {"the body in two halves", {first.substr(0, first.size() - 5), first.substr(first.size() - 5)}, {1}},
      {"a chunked body whole", {chunked(2)}, {2}},
      {"a chunked body cut inside a chunk", {cut_chunked.substr(0, cut_chunked.size() - 12), cut_chunked.substr(cut_chunked.size() - 12)}, {3}},
      {"two requests in one write", {sized(4) + sized(5)}, {4, 5}},
      {"a request and the start of the next", {sized(6) + first.substr(0, 30), first.substr(30)}, {6, 1}},
  };
  for (const auto& c : cases) {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port_});
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      // Gives the server time to read the first piece alone; written back to back, the pieces
      // could arrive as one.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      boost::asio::write(stream, boost::asio::buffer(c.writes[i]));
    }
    // One buffer for all answers of a connection: with two requests in one write, the second
    // answer may already be read along with the first.
    beast::flat_buffer buffer;
    for (int id : c.ids) {
      http::response<http::string_body> response;
      stream.expires_after(std::chrono::seconds(20));
      beast::error_code ec;
      http::read(stream, buffer, response, ec);
      ASSERT_FALSE(ec) << c.what << ": " << ec.message();
      EXPECT_EQ(response.result_int(), 200) << c.what;
      EXPECT_EQ(nlohmann::json::parse(response.body(), nullptr, false)["id"], id) << c.what;
    }
  }
}

TEST_F(BridgeTest, ChannelMessagesFromManyThreadsArriveIndexedAndInOrder) {
  PageClient page(port_, app_->invoke_key());
  ASSERT_EQ(page.next(), nlohmann::json({{"ready", true}}));
  // 4 x 1500 = 6000 messages per channel: indexes 0 to 5999, with the end message at 6000.
  constexpr std::uint32_t kThreads = 4, kCount = 1500;
  // Channel 41 is claimed before the command runs; channel 42 only after it answered, so its
  // messages wait in the hub until then.
  page.send({{"claim", 41}});
  for (std::uint32_t channel : {41u, 42u}) {
    auto answer = post({"terminal_spawn", nlohmann::json{{"onEvent", "__CHANNEL__:" + std::to_string(channel)},
                                                         {"threads", kThreads},
                                                         {"count", kCount}}
                                              .dump()});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The answer is in, so burst() has returned and all its messages were sent before this claim.
    // They must still come from index 0 with none missing.
    if (channel == 42) page.send({{"claim", 42}});
    // The seq expected next from each thread; a new entry starts at 0. Threads may mix in any way,
    // so order is checked per thread, while the index must rise by one over all of them.
    std::map<std::uint32_t, std::uint32_t> next_seq;
    for (std::uint64_t index = 0; index < kThreads * kCount; ++index) {
      auto message = page.next();
      ASSERT_EQ(message["channel"], channel);
      ASSERT_EQ(message["index"], index);
      auto thread = message["message"]["thread"].get<std::uint32_t>();
      ASSERT_EQ(message["message"]["seq"], next_seq[thread]++) << "thread " << thread;
    }
    auto end = page.next();
    EXPECT_EQ(end, nlohmann::json({{"channel", channel}, {"index", kThreads * kCount}, {"end", true}}));
  }
}

TEST_F(BridgeTest, BinaryChannelDataSharesTheIndexSequence) {
  PageClient page(port_, app_->invoke_key());
  ASSERT_EQ(page.next()["ready"], true);
  {
    // Leaving the block destroys the channel, which is what produces the end message at index 2.
    // Everything is sent before the page claims the channel, so the hub has to hold it.
    Channel channel(bridge_->hub(), 9);
    channel.send({{"a", 1}});
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    channel.send_bytes(std::string("\x00\xffxyz", 5));
  }
  page.send({{"claim", 9}});
  EXPECT_EQ(page.next(), nlohmann::json({{"channel", 9}, {"index", 0}, {"message", {{"a", 1}}}}));
  auto binary = page.next()["binary"].get<std::string>();
  // Eight bytes go before the data: the channel (9) and the index (1), each as four bytes with the
  // highest first. With the 5 data bytes that makes 13.
  EXPECT_EQ(binary, std::string("\0\0\0\x09\0\0\0\x01\x00\xffxyz", 13));
  EXPECT_EQ(page.next(), nlohmann::json({{"channel", 9}, {"index", 2}, {"end", true}}));
}

TEST_F(BridgeTest, EventsReachOnlyListeningPages) {
  PageClient a(port_, app_->invoke_key());
  PageClient b(port_, app_->invoke_key());
  ASSERT_EQ(a.next()["ready"], true);
  ASSERT_EQ(b.next()["ready"], true);
  a.send({{"listen", "fs-changed"}});
  b.send({{"listen", "app-warning"}});
  a.send({{"listen", "app-warning"}});
  // Undoes the listen just before it, so this page must not see the app-warning sent below.
  a.send({{"unlisten", "app-warning"}});
  // The socket's messages and a command on another connection are not ordered against each other;
  // give the listen changes time to be applied before anything is emitted.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  app_->emit("nobody-listens", 1);  // never fails, never blocks
  auto emitted = post({"plugin:event|emit", R"({"event":"fs-changed","payload":{"paths":["/a"]}})"});
  ASSERT_EQ(emitted.status, 200);
  app_->emit("app-warning", "careful");
  EXPECT_EQ(a.next(), nlohmann::json({{"event", "fs-changed"}, {"payload", {{"paths", {"/a"}}}}}));
  EXPECT_EQ(b.next(), nlohmann::json({{"event", "app-warning"}, {"payload", "careful"}}));
  // A second event gives page `a` something to read: getting payload 2 next, and not `careful`,
  // proves that it was left out of app-warning.
  app_->emit("fs-changed", 2);
  EXPECT_EQ(a.next(), nlohmann::json({{"event", "fs-changed"}, {"payload", 2}}));
}

TEST_F(BridgeTest, SocketsWithoutTheKeyAreClosed) {
  BridgeLimits limits;
  // Short, so the test does not have to wait out the default time for a page that never shows the
  // key.
  limits.key_timeout = std::chrono::milliseconds(200);
  start(limits);
  std::string wrong = app_->invoke_key();
  // Differs in the first character here, where the HTTP test changes the last.
  wrong.front() = wrong.front() == 'a' ? 'b' : 'a';
  PageClient wrong_key(port_, wrong);
  EXPECT_TRUE(wrong_key.closed_by_server());
  PageClient silent(port_, "");
  EXPECT_TRUE(silent.closed_by_server());
  PageClient listen_first(port_, "");
  // A listen message does not stand in for the key: the socket is closed all the same.
  listen_first.send({{"listen", "fs-changed"}});
  EXPECT_TRUE(listen_first.closed_by_server());
}

TEST_F(BridgeTest, SlowPageIsDroppedWithoutBlockingTheEmitter) {
  BridgeLimits limits;
  // 1 MiB may wait for one page; the flood is 512 x 64 KiB = 32 MiB.
  limits.page_queue_bytes = 1u << 20;
  start(limits);
  PageClient page(port_, app_->invoke_key());
  ASSERT_EQ(page.next()["ready"], true);
  page.send({{"listen", "flood"}});
  PageClient probe(port_, app_->invoke_key());  // its handled "listen" proves the page's was handled too
  ASSERT_EQ(probe.next()["ready"], true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string chunk(64 * 1024, 'x');
  // 32 MiB: far beyond the socket buffers and the queue; the page reads nothing meanwhile.
  const nlohmann::json payload = chunk;
  // Emits on the same thread that would later read the page. If emit waited for a slow page, this
  // loop would never end.
  for (int i = 0; i < 512; ++i) app_->emit("flood", payload);
  std::size_t received = 0;
  boost::beast::error_code ec;
  // What was sent before the drop can still be read; the loop ends with the error that the closed
  // connection gives.
  for (;;) {
    boost::beast::flat_buffer buffer;
    page.stream().read(buffer, ec);
    if (ec) break;
    received += buffer.size();
  }
  // Each message is a little larger than its 64 KiB payload, so a page that got all 512 would have
  // read more than 32 MiB.
  EXPECT_LT(received, 32u << 20);
}

// Notes the calls that act on the window as text and gives fixed answers to the questions. Both
// dialogs call `done` before they return, so no user or event loop is needed.
class FakeWindow final : public FrameworkHost {
 public:
  std::vector<std::string> calls;
  void minimize() override { calls.push_back("minimize"); }
  void maximize() override { calls.push_back("maximize"); }
  void unmaximize() override { calls.push_back("unmaximize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  bool is_maximized() override { return true; }
  bool is_minimized() override { return false; }
  bool is_focused() override { return true; }
  bool is_visible() override { return true; }
  void close() override { calls.push_back("close"); }
  void destroy() override { calls.push_back("destroy"); }
  void start_dragging() override { calls.push_back("start_dragging"); }
  void start_resize_dragging(ResizeEdge) override { calls.push_back("start_resize_dragging"); }
  void set_title(const std::string& title) override { calls.push_back("set_title " + title); }
  std::string title() override { return "T"; }
  void show() override {}
  void hide() override {}
  void set_focus() override {}
  void open_dialog(const OpenDialogOptions& options, OpenDone done) override {
    // Title and number of filters: `open Pick 1`, or `open  0` with two spaces when there is no
    // title.
    calls.push_back("open " + options.title.value_or("") + " " + std::to_string(options.filters.size()));
    // Every path calls `done` exactly once. Several paths are answered as a list, nullopt stands
    // for a cancelled dialog and becomes null, and a single path is answered as a plain string.
    if (options.multiple) return done(std::vector<std::string>{"/a", "/b"});
    if (options.directory) return done(std::nullopt);
    done(std::vector<std::string>{"/a"});
  }
  void save_dialog(const SaveDialogOptions& options, SaveDone done) override {
    calls.push_back("save " + options.default_path.value_or(""));
    done("/saved.txt");
  }
};

TEST_F(BridgeTest, WindowOperationsReachTheWindow) {
  auto window = std::make_shared<FakeWindow>();
  // Without this the same operations answer that the program runs headless.
  bridge_->set_framework_host(window);
  struct Case {
    Post post;
    int status;
    nlohmann::json answer;
  };
  // A call without a label is accepted, but one that names a window other than `main` is not. Bad
  // values are refused with the argument's name before they get to the window.
  const Case cases[] = {
      {{"plugin:window|minimize", R"({"label":"main"})"}, 200, nullptr},
      {{"plugin:window|toggle_maximize"}, 200, nullptr},
      {{"plugin:window|is_maximized"}, 200, true},
      {{"plugin:window|set_title", R"({"label":"main","value":"Hello"})"}, 200, nullptr},
      {{"plugin:window|set_title", R"({"label":"other","value":"x"})"}, 400, "window not found"},
      {{"plugin:window|start_resize_dragging", R"({"value":"Sideways"})"},
       400,
       "invalid args `value` for command `plugin:window|start_resize_dragging`: unknown resize direction"},
      {{"plugin:window|center"}, 400, "Command plugin:window|center not allowed by ACL"},
      {{"plugin:menu|new"}, 400, "plugin:menu|new is not supported by this program"},
      {{"plugin:dialog|open", R"({"options":{"title":"Pick","filters":[{"name":"Text","extensions":["txt"]}]}})"}, 200, "/a"},
      {{"plugin:dialog|open", R"({"options":{"multiple":true}})"}, 200, {"/a", "/b"}},
      {{"plugin:dialog|open", R"({"options":{"directory":true}})"}, 200, nullptr},
      {{"plugin:dialog|open", R"({"options":{"filters":[{"name":1}]}})"},
       400,
       "invalid args `options` for command `plugin:dialog|open`: each filter needs a `name` and a list of `extensions`"},
      {{"plugin:dialog|save", R"({"options":{"defaultPath":"/x.txt"}})"}, 200, "/saved.txt"},
  };
  for (const auto& c : cases) {
    auto answer = post(c.post);
    EXPECT_EQ(answer.status, c.status) << c.post.command << " " << c.post.body;
    EXPECT_EQ(nlohmann::json::parse(answer.body, nullptr, false), c.answer) << c.post.command << " " << c.post.body;
  }
  // The refused title, resize, center and filter calls are missing here, so none of them got
  // through; is_maximized is answered without being noted.
  EXPECT_EQ(window->calls, (std::vector<std::string>{"minimize", "toggle_maximize", "set_title Hello", "open Pick 1",
                                                      "open  0", "open  0", "save /x.txt"}));
}

}  // namespace
}  // namespace zuvo::bridge
