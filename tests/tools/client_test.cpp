/*
 * Tests the MCP client and the readers of its wire messages through a scripted transport, without
 * a process or a network. A request goes out through FakeTransport::send, whose script usually
 * answers on the same thread by calling the client's sink, so the answer is there before send
 * returns. ClientWorld joins the two and collects the events that the client raises. Request ids
 * count up from 1 in each client, so the expected bytes depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include "tools/mcp_client.hpp"
#include "tools/mcp_wire.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

// A transport that records what the client sends, and answers through a script.
class FakeTransport final : public McpTransport {
 public:
  std::function<void(const nlohmann::json&)> on_send;
  std::vector<std::string> sent;
  std::mutex mutex;
  // While set, send fails before it records the message or runs the script.
  bool refuse = false;
  Status send(const nlohmann::json& message) override {
    if (refuse) return fail(CommandError::conflict("The server is stopped."));
    {
      std::lock_guard lock(mutex);
      sent.push_back(message.dump());
    }
    // Runs after the lock is released: the script may deliver something that makes the client send
    // again on this thread, and locking a std::mutex twice on one thread is undefined.
    if (on_send) on_send(message);
    return {};
  }
  // Keeps the version the client settled on, so a test can read it back.
  void set_protocol_version(const std::string& version) override { this->version = version; }
  void close() override {}
  std::optional<std::uint32_t> pid() const override { return std::nullopt; }
  std::string version;
};

// The member order matters: deliver is made from client, and the constructor attaches transport,
// so both must exist by then. The callback holds this, so a world must not be copied or moved.
struct ClientWorld {
  std::vector<ClientEvent> events;
  std::shared_ptr<McpClient> client = std::make_shared<McpClient>([this](ClientEvent e) { events.push_back(e); });
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  TransportSink deliver = client->transport_sink();
  ClientWorld() { client->attach(transport); }
  // Answers every request with `result`, as the server would.
  void answer_with(std::function<nlohmann::json(const nlohmann::json&)> result) {
    transport->on_send = [this, result](const nlohmann::json& message) {
      // Notifications have no id and the client's own replies have no method; neither expects an
      // answer.
      if (!message.contains("id") || !message.contains("method")) return;
      deliver(TransportMessage{{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", result(message)}}});
    };
  }
};

TEST(McpClientWire, ExactBytesOfEveryMessage) {
  ClientWorld world;
  world.answer_with([](const nlohmann::json& message) -> nlohmann::json {
    if (message["method"] == "initialize") {
      return {{"protocolVersion", "2025-03-26"}, {"capabilities", {{"tools", {{"listChanged", true}}}}},
              {"serverInfo", {{"name", "s"}}}};
    }
    // Two pages: the cursor c1 leads to a second request that carries it, and the empty cursor
    // there ends the list as a missing one would. The extra braces around the tool make an array
    // of one object; with one pair fewer nlohmann::json would build an object.
    if (message["method"] == "tools/list" && !message["params"].contains("cursor")) {
      return {{"tools", {{{"name", " t "}}}}, {"nextCursor", "c1"}};
    }
    if (message["method"] == "tools/list") return {{"tools", nlohmann::json::array()}, {"nextCursor", ""}};
    // Values of the wrong type are read as absent: the text gives empty content, the string "true"
    // sets no error flag, and the null gives no structured content.
    return {{"content", "text"}, {"isError", "true"}, {"structuredContent", nullptr}};
  });
  auto info = mcp_initialize(*world.client);
  ASSERT_TRUE(info);
  // The client offers 2025-06-18 and the server picks 2025-03-26; the client accepts that and
  // passes it on to the transport.
  EXPECT_EQ(info->protocol_version, "2025-03-26");
  EXPECT_TRUE(info->tools_list_changed);
  EXPECT_EQ(world.transport->version, "2025-03-26");
  auto tools = mcp_tools_list(*world.client);
  ASSERT_TRUE(tools);
  ASSERT_EQ(tools->size(), 1u);
  // The tool was listed as " t " and is called as "t", so names are trimmed when read.
  auto called = tools_call(*world.client, (*tools)[0].name, {{"b", 1}, {"a", 2}}, std::chrono::seconds(5));
  ASSERT_TRUE(called);
  EXPECT_TRUE(called->content.empty());
  EXPECT_FALSE(called->is_error);
  EXPECT_FALSE(called->structured_content);
  // Whole messages can be compared as text because nlohmann::json writes object keys sorted, which
  // also turns the arguments b, a into a, b.
  EXPECT_EQ(world.transport->sent,
            (std::vector<std::string>{
                R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},"clientInfo":{"name":"ZUVOFORGE","title":"ZUVOFORGE","version":"0.17.2"},"protocolVersion":"2025-06-18"}})",
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                R"({"id":2,"jsonrpc":"2.0","method":"tools/list","params":{}})",
                R"({"id":3,"jsonrpc":"2.0","method":"tools/list","params":{"cursor":"c1"}})",
                R"({"id":4,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"a":2,"b":1},"name":"t"}})",
            }));
  // Pings are answered, other requests refused, ids repeated as they came.
  world.transport->sent.clear();
  world.deliver(TransportMessage{{{"id", "a"}, {"method", "ping"}}});
  // A request with a null id gets no reply, so these three messages lead to two.
  world.deliver(TransportMessage{{{"id", nullptr}, {"method", "ping"}}});
  world.deliver(TransportMessage{{{"id", 9}, {"method", "roots/list"}}});
  EXPECT_EQ(world.transport->sent,
            (std::vector<std::string>{
                R"({"id":"a","jsonrpc":"2.0","result":{}})",
                R"({"error":{"code":-32601,"message":"ZUVOFORGE does not support roots/list"},"id":9,"jsonrpc":"2.0"})",
            }));
}

TEST(McpClientWire, AnswersErrorsAndTimeOuts) {
  ClientWorld world;
  struct Case {
    nlohmann::json answer;
    std::string shown;  // empty: a result
  };
  // An error wins over a result in the same answer. A null error still counts as one, and a code
  // that is no integer or a message that is no string falls back to -32603 and "unknown error". An
  // answer with neither gives a null result.
  const Case cases[] = {
      {{{"result", 1}, {"error", {{"code", -32000}, {"message", "bad input"}}}}, "bad input (error -32000)"},
      {{{"error", nullptr}}, "unknown error (error -32603)"},
      {{{"error", {{"code", 1.5}, {"message", 7}}}}, "unknown error (error -32603)"},
      {nlohmann::json::object(), ""},
  };
  for (const auto& c : cases) {
    // The script refers to the loop's c, so it must be replaced before c goes away: the next turn
    // does so, and so does the script set after the loop.
    world.transport->on_send = [&](const nlohmann::json& message) {
      // Copied because the case is const; without the request's id the answer would match no
      // waiting request.
      auto answer = c.answer;
      answer["id"] = message["id"];
      world.deliver(TransportMessage{answer});
    };
    auto outcome = world.client->request("m", nlohmann::json::object(), std::chrono::seconds(5));
    if (c.shown.empty()) {
      ASSERT_TRUE(outcome);
      EXPECT_TRUE(outcome->is_null());
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().display(), c.shown);
    }
  }
  // A string id reaches nobody: the request times out and is cancelled.
  world.transport->on_send = [&](const nlohmann::json& message) {
    // Request 5 is answered with the id "5", which is not the number 5. The check for an id skips
    // the cancellation, a notification that has none at its top level.
    if (message.contains("id")) world.deliver(TransportMessage{{{"id", std::to_string(message["id"].get<int>())}, {"result", 1}}});
  };
  world.transport->sent.clear();
  // The limit of 1500 ms is shown as 1 s, as the text drops the fraction.
  auto timed_out = world.client->request("slow", nlohmann::json::object(), std::chrono::milliseconds(1500));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().display(), "no answer within 1 s");
  EXPECT_EQ(call_error("Files", timed_out.error()).message(), "Files: no answer within 1 s.");
  // The four cases above used the ids 1 to 4, so the cancelled request is 5.
  EXPECT_EQ(world.transport->sent.back(),
            R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"reason":"timed out in ZUVOFORGE","requestId":5}})");
}

TEST(McpClientWire, NotificationsAndTheEnd) {
  ClientWorld world;
  world.deliver(TransportMessage{{{"method", "notifications/message"}, {"params", {{"level", "warning"}, {"data", {{"x", 1}}}}}}});
  world.deliver(TransportMessage{{{"method", "notifications/message"}}});
  world.deliver(TransportMessage{{{"method", "notifications/tools/list_changed"}}});
  world.deliver(TransportClosed{"first"});
  world.deliver(TransportClosed{"second"});
  // Five deliveries give four events: only the first close is reported, and its reason is the one
  // kept.
  ASSERT_EQ(world.events.size(), 4u);
  EXPECT_EQ(std::get<ClientLogLine>(world.events[0]).text, R"([warning] {"x":1})");
  // Without params the level falls back to info and the text is empty, which leaves the space at
  // the end.
  EXPECT_EQ(std::get<ClientLogLine>(world.events[1]).text, "[info] ");
  EXPECT_TRUE(std::holds_alternative<ClientToolsChanged>(world.events[2]));
  EXPECT_EQ(std::get<ClientEnded>(world.events[3]).reason, "first");
  // Once the connection has ended, a request fails with the reason of the end instead of waiting
  // for its time limit.
  auto after = world.client->request("m", nullptr, std::chrono::seconds(1));
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().display(), "the connection ended: first");
  world.transport->refuse = true;
}

TEST(McpWireRead, ServerInfoToolsAndAnnotations) {
  auto bad = server_info_read({{"protocolVersion", "2023-01-01"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "The server speaks MCP 2023-01-01 ; ZUVOFORGE speaks 2025-06-18, 2025-03-26, 2024-11-05.");
  EXPECT_EQ(server_info_read(nlohmann::json::object()).error().display(),
            "The server speaks MCP (no version) ; ZUVOFORGE speaks 2025-06-18, 2025-03-26, 2024-11-05.");
  // What the server leaves out has defaults: the name becomes "MCP server", and no capabilities
  // means no tools. The instructions are cut from 5000 to 4000 characters.
  auto info = server_info_read({{"protocolVersion", "2024-11-05"}, {"instructions", std::string(5000, 'i')}});
  EXPECT_EQ(info->name, "MCP server");
  EXPECT_FALSE(info->has_tools);
  EXPECT_EQ(info->instructions->size(), 4000u);

  // A name is trimmed first, so "ab\t" is kept, while a tab or U+0085 inside it is refused. 128
  // characters is the longest name kept; blank names and values that are not strings are refused.
  const std::pair<nlohmann::json, bool> names[] = {
      {std::string(128, 'n'), true}, {std::string(129, 'n'), false}, {"a\tb", false}, {"a\u0085b", false},
      {"ab\t", true},                {"   ", false},                  {5, false},
  };
  for (const auto& [name, kept] : names) EXPECT_EQ(tool_read({{"name", name}}).has_value(), kept) << name.dump();
  // Faulty optional fields do not cost the tool: the title is cut to 200, an input schema that is
  // no object becomes {"type":"object"}, such an output schema is dropped, and so is the unknown
  // annotation.
  auto tool = tool_read({{"name", "t"}, {"title", std::string(250, 't')}, {"inputSchema", true}, {"outputSchema", 1},
                         {"annotations", {{"readOnlyHint", true}, {"audience", "x"}}}});
  EXPECT_EQ(tool->title->size(), 200u);
  EXPECT_EQ(tool->input_schema, (nlohmann::json{{"type", "object"}}));
  EXPECT_FALSE(tool->output_schema);
  // ordered_json keeps the keys in the order the conversion writes them, which the expected text
  // relies on.
  nlohmann::ordered_json annotations = tool->annotations;
  EXPECT_EQ(annotations.dump(), R"({"readOnlyHint":true})");
  nlohmann::ordered_json bad_annotations = annotations_read({{"readOnlyHint", "yes"}});
  EXPECT_EQ(bad_annotations.dump(), "{}");
  // An array is read by position instead of by key; the null in second place adds no hint, so
  // readOnlyHint is missing from the text.
  nlohmann::ordered_json positional = annotations_read({"T", nullptr, true, false});
  EXPECT_EQ(positional.dump(), R"({"title":"T","destructiveHint":true,"idempotentHint":false})");
}

TEST(McpWireRead, PagesEndAtAHundredAndToolsAtAThousand) {
  ClientWorld endless;
  int pages = 0;
  endless.answer_with([&](const nlohmann::json&) -> nlohmann::json {
    ++pages;
    return {{"tools", {{{"name", "t" + std::to_string(pages)}}}}, {"nextCursor", "more"}};
  });
  auto listed = mcp_tools_list(*endless.client);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().display(), "tools/list returned more than 100 pages");
  // Page 100 still offers a cursor, and there the listing fails without asking for page 101.
  EXPECT_EQ(pages, 100);

  ClientWorld many;
  int asked = 0;
  many.answer_with([&](const nlohmann::json&) -> nlohmann::json {
    ++asked;
    auto tools = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) tools.push_back({{"name", "t" + std::to_string(asked) + "_" + std::to_string(i)}});
    return {{"tools", tools}, {"nextCursor", "more"}};
  });
  auto thousand = mcp_tools_list(*many.client);
  ASSERT_TRUE(thousand);
  EXPECT_EQ(thousand->size(), 1000u);
  // Two pages of 500 fill the list to exactly 1000, and a third is still fetched before the
  // listing stops. Unlike too many pages, too many tools is no error: the first 1000 are returned.
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace zuvo::tools
