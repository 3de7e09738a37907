// The protocol server with a fake host: what each message gets, batches, notifications, id echo,
// the version choice, tool-call faults, and the catalogue's exact bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "browser_tools/mcp_protocol.hpp"
#include "browser_tools/tool_catalogue.hpp"
#include "test_paths.hpp"

namespace zuvo::browser_tools {
namespace {

using nlohmann::json;

// Stands in for the real browser: it records each call that gets through and answers with the
// tool's name. Only browser_console reports a failure, so the tests can see that flag arrive as
// isError both ways.
class RecordingHost final : public BrowserToolHost {
 public:
  bool agent_browser_token_known(std::string_view token) override { return token == "tok"; }
  ToolCallOutcome agent_browser_tool_call(std::string_view token, std::string_view tool,
                                          const json& arguments) override {
    // Guards the list while a call is added. The tests read it without the lock, but only after
    // browser_mcp_handle has returned.
    std::lock_guard lock(mutex);
    calls.push_back({std::string(token), std::string(tool), arguments});
    return {{json{{"text", "did " + std::string(tool)}, {"type", "text"}}}, tool == "browser_console"};
  }
  struct Call {
    std::string token;
    std::string tool;
    json arguments;
  };
  std::mutex mutex;
  std::vector<Call> calls;
};

// The message must be valid JSON, as the parse throws otherwise. The word none cannot be confused
// with a real answer, because a JSON string would be dumped with its quotes.
std::string answer_text(const char* message, RecordingHost& host) {
  auto answer = browser_mcp_handle("tok", json::parse(message), host);
  return answer ? answer->dump() : "none";
}

TEST(BrowserMcpProtocol, AnswersEachMessageAsTheProtocolSays) {
  struct Case {
    const char* message;
    const char* answer;
  };
  // The answers are compared as text, and dump writes object members in alphabetical order, so the
  // expected strings must do the same. An id of null still asks for an answer, while a message
  // without an id is a notification and gets none, even for ping or a tool call. A message that is
  // no request is answered with a null id, although it carried 7. Messages with a result or an
  // error are replies and are dropped. In a batch, answers keep their order, a nested batch stays
  // nested, and nothing is sent when no member needs an answer.
  const Case cases[] = {
      {R"({"id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":"a","jsonrpc":"2.0","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})"},
      {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":{"x":[1]},"method":"ping"})", R"({"id":{"x":[1]},"jsonrpc":"2.0","result":{}})"},
      {R"({"id":7})", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":7,"method":5})", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"({})", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"(3)", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"("ping")", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"(true)", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":7,"result":{}})", "none"},
      {R"({"id":7,"error":{"code":1}})", "none"},
      {R"([])", "none"},
      {R"({"method":"notifications/initialized"})", "none"},
      {R"({"method":"tools/call","params":{"name":"browser_click"}})", "none"},
      {R"([{"method":"notifications/cancelled"},{"method":"ping"}])", "none"},
      {R"([{"id":1,"method":"ping"},{"method":"notifications/initialized"}])", R"([{"id":1,"jsonrpc":"2.0","result":{}}])"},
      {R"([{"id":1,"method":"ping"},[{"id":2,"method":"ping"}],5])",
       R"([{"id":1,"jsonrpc":"2.0","result":{}},[{"id":2,"jsonrpc":"2.0","result":{}}],)"
       R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":null,"jsonrpc":"2.0"}])"},
      {R"({"id":2,"method":"notifications/initialized"})",
       R"({"error":{"code":-32601,"message":"Method not found: notifications/initialized"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":2,"method":"Ping"})", R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":2,"method":"Tools/list"})",
       R"({"error":{"code":-32601,"message":"Method not found: Tools/list"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":"prompts/list"})", R"({"id":3,"jsonrpc":"2.0","result":{"prompts":[]}})"},
      {R"({"id":3,"method":"resources/list"})", R"({"id":3,"jsonrpc":"2.0","result":{"resources":[]}})"},
      {R"({"id":4,"method":"tools/call","params":[1]})",
       R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call"})",
       R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call","params":{"name":7}})",
       R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call","params":{"name":"Browser_click"}})",
       R"({"error":{"code":-32602,"message":"Unknown tool: Browser_click"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call","params":{"name":"browser_click","arguments":[1]}})",
       R"({"error":{"code":-32602,"message":"the arguments must be an object"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":4,"method":"tools/call","params":{"name":"browser_click","arguments":"x"}})",
       R"({"error":{"code":-32602,"message":"the arguments must be an object"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"id":5,"method":"tools/call","params":{"name":"browser_click","arguments":{"ref":"e1"}}})",
       R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"did browser_click","type":"text"}],"isError":false}})"},
      {R"({"id":6,"method":"tools/call","params":{"name":"browser_console"}})",
       R"({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"did browser_console","type":"text"}],"isError":true}})"},
  };
  for (const auto& c : cases) {
    // A new host for each row, so no recorded call carries over to the next one.
    RecordingHost host;
    EXPECT_EQ(answer_text(c.message, host), c.answer) << c.message;
  }
}

TEST(BrowserMcpProtocol, ToolCallsReachTheHostOnlyWhenWellFormed) {
  RecordingHost host;
  // Well formed except for the missing id, which makes it a notification; the tool must not run.
  answer_text(R"({"method":"tools/call","params":{"name":"browser_click","arguments":{"ref":"e1"}}})", host);
  answer_text(R"({"id":1,"method":"tools/call","params":{"name":"browser_nope"}})", host);
  answer_text(R"({"id":2,"method":"tools/call","params":{"name":"browser_go","arguments":null}})", host);
  answer_text(R"({"id":3,"method":"tools/call","params":{"name":"browser_type","arguments":{"text":1,"extra":true}}})",
              host);
  // Has to stop the test on a wrong count, because the lines below index both entries. They are
  // the calls with ids 2 and 3, in the order sent.
  ASSERT_EQ(host.calls.size(), 2u) << "a notification and an unknown tool run nothing";
  EXPECT_EQ(host.calls[0].tool, "browser_go");
  EXPECT_EQ(host.calls[0].token, "tok");
  EXPECT_EQ(host.calls[0].arguments, json::object()) << "null arguments become an empty object";
  // The members come back in alphabetical order, not as sent. The number given as text and the
  // extra member both pass through unchanged, so checking arguments is left to the host.
  EXPECT_EQ(host.calls[1].arguments.dump(), R"({"extra":true,"text":1})") << "the schema is not enforced here";
}

TEST(BrowserMcpProtocol, InitializeChoosesTheProtocolVersion) {
  struct Case {
    const char* params;
    const char* version;
  };
  // A version the server speaks is repeated back. An unknown one, one that is not a string, and
  // params that are not an object all fall back to 2025-06-18 instead of giving an error.
  const Case cases[] = {
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
      {R"({"protocolVersion":20241105})", "2025-06-18"},
      {R"(null)", "2025-06-18"},
      {R"(["2024-11-05"])", "2025-06-18"},
  };
  for (const auto& c : cases) {
    RecordingHost host;
    json message = {{"id", 1}, {"method", "initialize"}, {"params", json::parse(c.params)}};
    auto answer = browser_mcp_handle("tok", message, host);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["result"]["protocolVersion"], c.version) << c.params;
  }
  RecordingHost host;
  // Sent without any params, which must still give a full result.
  auto answer = browser_mcp_handle("tok", json{{"id", 1}, {"method", "initialize"}}, host);
  ASSERT_TRUE(answer);
  const auto& result = (*answer)["result"];
  EXPECT_EQ(result["capabilities"].dump(), R"({"tools":{"listChanged":false}})");
  // The version comes from the build's own macro, so a new release does not break this comparison.
  EXPECT_EQ(result["serverInfo"].dump(),
            R"({"name":"zuvoforge","title":"ZUVOFORGE browser","version":")" + std::string(ZUVO_VERSION) + R"("})");
  // A reference into the answer, valid only while answer lives. It throws if the member is not a
  // string.
  const auto& instructions = result["instructions"].get_ref<const std::string&>();
  EXPECT_EQ(instructions, kBrowserToolsInstructions);
  EXPECT_TRUE(instructions.starts_with("Browser tools of ZUVOFORGE, the program you run in."));
  EXPECT_TRUE(instructions.ends_with("(those fields are refused): ask the user to do it."));
  // Every tool the instructions name is one the catalogue offers.
  std::set<std::string> named;
  // The iterator keeps a pointer to the expression, so it has to outlive the loop; a temporary
  // would not.
  static const std::regex tool_name("browser_[a-z_]+");
  // The match takes as many letters and underscores as it can, so browser_press_key is found
  // whole. The set drops names that occur more than once.
  for (std::sregex_iterator it(instructions.begin(), instructions.end(), tool_name), end; it != end; ++it) {
    named.insert(it->str());
  }
  // Compares the whole set, so naming another tool in the instructions, or dropping one, means
  // changing this list too.
  EXPECT_EQ(named, (std::set<std::string>{"browser_click", "browser_navigate", "browser_press_key", "browser_select",
                                          "browser_snapshot", "browser_type"}));
  for (const auto& name : named) EXPECT_TRUE(browser_mcp_tool_known(name)) << name;
}

// Opened as binary so that no line ending is translated, which would spoil a comparison by bytes.
// A file that cannot be opened gives an empty string, and the comparison then fails.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/browser_tools/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(BrowserMcpCatalogue, ToolsListIsByteExact) {
  RecordingHost host;
  auto answer = browser_mcp_handle("tok", json{{"id", 9}, {"method", "tools/list"}}, host);
  ASSERT_TRUE(answer);
  // Line breaks at the end of the fixture are dropped, because the dumped answer has none. All
  // other bytes must match.
  auto expected = fixture("tools_list.json");
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(answer->dump(), expected);
  // The list comes in one piece, so there must be no cursor that would make a client ask for more.
  EXPECT_FALSE((*answer)["result"].contains("nextCursor"));

  auto tools = browser_mcp_tools();
  // Stops on a wrong count before the fixed positions below are read. Those positions are part of
  // the check: moving a tool in the catalogue breaks them.
  ASSERT_EQ(tools.size(), 12u);
  EXPECT_EQ(tools[1].dump(),
            R"({"annotations":{"destructiveHint":false,"openWorldHint":true,"readOnlyHint":false,)"
            R"("title":"Back, forward or reload"},"description":"Go back or forward in the page's history, or reload )"
            R"(it; answers with the page afterwards.","inputSchema":{"additionalProperties":false,"properties":)"
            R"({"action":{"enum":["back","forward","reload"],"type":"string"}},"required":["action"],"type":"object"},)"
            R"("name":"browser_go","title":"Back, forward or reload"})");
  // A tool without arguments still gets a full schema, with empty properties and an empty required
  // list.
  EXPECT_EQ(tools[10]["inputSchema"].dump(), R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
  EXPECT_EQ(tools[8]["inputSchema"]["properties"]["screens"].dump(), R"({"maximum":10,"minimum":0.1,"type":"number"})");
  EXPECT_EQ(tools[9]["inputSchema"]["properties"]["seconds"].dump(), R"({"maximum":30,"minimum":0,"type":"number"})");
  EXPECT_EQ(tools[3]["inputSchema"]["properties"]["ref"]["description"],
            "The ref of the element to click, from the latest snapshot (like e42).");
  // Names are matched whole and with their case, so neither capitals nor the bare prefix count as
  // a tool.
  EXPECT_TRUE(browser_mcp_tool_known("browser_console"));
  EXPECT_FALSE(browser_mcp_tool_known("BROWSER_CONSOLE"));
  EXPECT_FALSE(browser_mcp_tool_known("browser_"));
}

}  // namespace
}  // namespace zuvo::browser_tools
