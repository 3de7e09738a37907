/*
 * Runs the HTTP transport against Node processes: a script that answers with chosen faults, and
 * two MCP servers reached through the full path of save, start, call and stop. HttpClient joins a
 * client to a transport for one URL; calls return what the client made of the answer, while its
 * events keep the log lines and the end of the connection. What was sent is read from the peer's
 * own log, which shows the session and version headers of posts. Events and peer output may come
 * later than the call that causes them, so tests poll for them with wait_until.
 */
#include <gtest/gtest.h>

#include "tools/http_transport.hpp"
#include "tools/lifecycle.hpp"
#include "tools/mcp_client.hpp"
#include "tools/mcp_wire.hpp"
#include "tools/tool_call.hpp"
#include "node_peer.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

using testing::free_port;
using testing::mcp_bin;
using testing::mcp_fixtures;
using testing::NodePeer;
using testing::ToolsWorld;
using testing::wait_until;

// Events can arrive on another thread while a test reads them, so both sides take the mutex. The
// callback holds this, so the object must stay where it was built.
struct HttpClient {
  std::vector<ClientEvent> events;
  std::mutex mutex;
  std::shared_ptr<McpClient> client = std::make_shared<McpClient>([this](ClientEvent e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  });
  explicit HttpClient(const std::string& url) { client->attach(*http_connect(url, {}, client->transport_sink())); }
  // Puts log lines and the end of the connection in one list in order of arrival; the prefix
  // "ended: " tells the end from a log line, and other events are left out.
  std::vector<std::string> logs() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (auto* l = std::get_if<ClientLogLine>(&e)) out.push_back(l->text);
      if (auto* l = std::get_if<ClientEnded>(&e)) out.push_back("ended: " + l->reason);
    }
    return out;
  }
};

// Each call starts a separate peer, so a test finds only its own requests in the log.
std::unique_ptr<NodePeer> faults() {
  return std::make_unique<NodePeer>("/usr/bin/node", std::vector<std::string>{(mcp_fixtures() / "http_faults.mjs").string()},
                                    free_port(), "ready");
}

TEST(HttpTransport, RefusesOtherSchemes) {
  for (const char* url : {"HTTP://x", "ftp://x", ""}) {
    auto made = http_connect(url, {}, [](TransportEvent) {});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "invalid input: the server URL must start with http:// or https://");
  }
  // Spaces around the URL are accepted. Making the transport does not try the server: an
  // unreachable one shows only when a request is sent.
  EXPECT_TRUE(http_connect("  http://127.0.0.1:1/mcp ", {}, [](TransportEvent) {}));
}

TEST(HttpTransport, StatusCodesGiveTheirTexts) {
  REQUIRE_MCP_PEERS();
  auto peer = faults();
  const std::pair<std::string, std::string> cases[] = {
      {"/401", "The server refused the request (401) (Bearer). Add the header it needs (for example Authorization) to this "
               "server's configuration."},
      {"/500", "The server answered 500: boom"},
      {"/404", "The server answered 404"},
      {"/redirect", "The server speaks MCP (no version) ; ZUVOFORGE speaks 2025-06-18, 2025-03-26, 2024-11-05."},
  };
  for (const auto& [path, text] : cases) {
    // A new client for each path, so that no session or ended connection carries over to the next
    // fault.
    HttpClient http(peer->url(path));
    auto answer = mcp_initialize(*http.client, std::chrono::seconds(2));
    ASSERT_FALSE(answer) << path;
    // A redirect is not followed: its empty answer is a request without an answer.
    if (path == "/redirect") {
      EXPECT_EQ(answer.error().display(), "The server answered a request with an empty body.");
    } else {
      EXPECT_EQ(answer.error().display(), text);
    }
  }
  HttpClient unreachable("http://127.0.0.1:1/mcp");
  auto refused = unreachable.client->request("initialize", nlohmann::json::object(), std::chrono::seconds(5));
  ASSERT_FALSE(refused);
  // Only the beginning is compared, because the rest is the network error's own text.
  EXPECT_TRUE(refused.error().display().starts_with("Could not reach the server: ")) << refused.error().display();
}

TEST(HttpTransport, SessionsStreamsAndTheirFaults) {
  REQUIRE_MCP_PEERS();
  auto peer = faults();
  HttpClient http(peer->url("/session"));
  ASSERT_TRUE(mcp_initialize(*http.client, std::chrono::seconds(5)));
  auto tools = mcp_tools_list(*http.client, std::chrono::seconds(5));
  ASSERT_TRUE(tools) << tools.error().display();
  ASSERT_EQ(tools->size(), 1u);
  // An event that is not JSON is logged and skipped, and the list still arrives with its one tool.
  EXPECT_EQ(http.logs(), (std::vector<std::string>{"[event, not a message] not json"}));
  // An empty text marks a call that succeeds. The call "gone" has to stay last, since it ends the
  // session the others need.
  const std::pair<std::string, std::string> calls[] = {
      {"pair", ""},
      {"notjson", "The server's answer is not JSON (text/plain): "},
      {"empty", "The server answered a request with an empty body."},
      {"gone", "the server ended the session"},
  };
  for (const auto& [name, text] : calls) {
    auto called = tools_call(*http.client, name, nlohmann::json::object(), std::chrono::seconds(5));
    if (text.empty()) {
      EXPECT_TRUE(called) << name;
    } else {
      ASSERT_FALSE(called) << name;
      EXPECT_TRUE(called.error().display().starts_with(text)) << called.error().display();
    }
  }
  // The lost session fails the call and also ends the connection; that event, which adds the
  // status 404, may come after the call has returned.
  EXPECT_TRUE(wait_until([&] {
    auto logs = http.logs();
    return std::find(logs.begin(), logs.end(), "ended: the server ended the session (404)") != logs.end();
  }));
  auto log = peer->log();
  // The log shows a dash for a header that was not sent. The initialize post has neither session
  // nor version, as the server has yet to give them; later posts carry s-1 and the agreed version.
  EXPECT_NE(log.find("POST /session session=- version=- agent=ZUVOFORGE/" ZUVO_VERSION), std::string::npos) << log;
  EXPECT_NE(log.find("POST /session session=s-1 version=2025-06-18"), std::string::npos) << log;

  // The client does not take over the session id it is given on these two paths: the connection
  // goes on, and its later posts name the version but no session.
  for (const char* path : {"/session-long", "/session-space"}) {
    HttpClient bad(peer->url(path));
    ASSERT_TRUE(mcp_initialize(*bad.client, std::chrono::seconds(5)));
    bad.client->notify("notifications/x", nullptr);
    EXPECT_TRUE(wait_until([&] { return peer->log().find(std::string("POST ") + path + " session=- version=2025-06-18") != std::string::npos; }));
  }
}

// An answer a million levels deep, as a body or as an event, ends the session with a protocol
// error; the program runs on.
TEST(HttpTransport, AnAnswerTooDeepEndsTheSession) {
  REQUIRE_MCP_PEERS();
  auto peer = faults();
  for (std::string name : {"deep", "deep-event"}) {
    HttpClient http(peer->url("/session"));
    ASSERT_TRUE(mcp_initialize(*http.client, std::chrono::seconds(5)));
    // The generous limit leaves time for the huge answer to arrive; running it out would give a
    // time-out text instead of the protocol error.
    auto called = tools_call(*http.client, name, nlohmann::json::object(), std::chrono::seconds(20));
    ASSERT_FALSE(called) << name;
    EXPECT_EQ(called.error().display(), "protocol error: a message is nested more than 512 levels deep") << name;
    EXPECT_TRUE(wait_until([&] {
      auto logs = http.logs();
      return std::find(logs.begin(), logs.end(), "ended: protocol error: a message is nested more than 512 levels deep") !=
             logs.end();
    })) << name;
  }
}

TEST(HttpTransport, AStreamedInitializeAnswerGivesItsSessionToTheNextPosts) {
  REQUIRE_MCP_PEERS();
  auto peer = faults();
  HttpClient http(peer->url("/streamed-session"));
  ASSERT_TRUE(mcp_initialize(*http.client, std::chrono::seconds(5)));
  // The initialized notification goes out while the initialize stream is still open.
  EXPECT_TRUE(wait_until([&] {
    return peer->log().find("POST /streamed-session session=s-2 version=2025-06-18") != std::string::npos;
  })) << peer->log();
  // A post with the agreed version but no session would mean that the notification left before the
  // session id was taken over.
  EXPECT_EQ(peer->log().find("POST /streamed-session session=- version=2025-06-18"), std::string::npos) << peer->log();
}

TEST(HttpTransport, StoppingEndsInFlightPosts) {
  REQUIRE_MCP_PEERS();
  auto peer = faults();
  auto http = std::make_unique<HttpClient>(peer->url("/session"));
  ASSERT_TRUE(mcp_initialize(*http->client, std::chrono::seconds(5)));
  // The other thread gets its own shared_ptr, so the client lives as long as the call does.
  auto client = http->client;
  auto call = std::async(std::launch::async, [client] {
    return tools_call(*client, "hang", nlohmann::json::object(), std::chrono::seconds(30));
  });
  // Closed once the call is in flight, its answer held open by the server.
  ASSERT_TRUE(wait_until([&] { return peer->log().find("hanging") != std::string::npos; }));
  client->transport().close();
  // Ended by the close: the call's own 30 s limit would answer with a time-out instead.
  auto outcome = call.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().display(), "the connection ended: stopped");
  // Closing also tells the server, with a DELETE that carries the session id.
  EXPECT_TRUE(wait_until([&] { return peer->log().find("DELETE /session session=s-1") != std::string::npos; }));
}

TEST(HttpTransport, EverythingAndSupergatewayThroughTheLifecycle) {
  REQUIRE_MCP_PEERS();
  auto everything_port = free_port();
  NodePeer everything(mcp_bin("mcp-server-everything"), {"streamableHttp"}, everything_port, "listening on port");
  auto gateway_port = free_port();
  // The gateway runs the same server over stdio and offers it over HTTP, so both turns of the loop
  // can expect the same echo tool.
  NodePeer gateway(mcp_bin("supergateway"),
                   {"--stdio", mcp_bin("mcp-server-everything") + " stdio", "--outputTransport", "streamableHttp",
                    "--stateful", "--port", std::to_string(gateway_port)},
                   gateway_port, "Listening on port");
  // Declared after the peers and so destroyed before them, while the servers it talks to are still
  // running.
  ToolsWorld world;
  for (const auto& url : {everything.url(), gateway.url()}) {
    auto id = world.save({.name = "Remote", .transport = "http", .url = url}).record.id;
    auto started = server_start(world.manager, *world.database, id, std::nullopt);
    ASSERT_TRUE(started) << url << ": " << started.error().message();
    // A server reached by URL is not a process this program started, so it has no pid.
    EXPECT_FALSE(started->pid);
    EXPECT_GT(started->tool_count, 3u);
    auto echo = tool_call(world.manager, *world.database, *world.audit, id, "echo", {{"message", "over http"}}, Actor{}, std::nullopt);
    ASSERT_TRUE(echo) << echo.error().message();
    EXPECT_EQ(echo->result->content.at(0).value("text", ""), "Echo: over http") << url;
    server_stop(world.manager, id);
  }
}

}  // namespace
}  // namespace zuvo::tools
