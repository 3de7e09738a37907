// Real language servers through the session commands: clangd's diagnostic for a broken C file, an
// orderly shutdown and a stop; the other installed servers' handshake and shutdown.
#include <gtest/gtest.h>
#include <signal.h>

#include "lsp/lsp_test_support.hpp"

namespace zuvo::lsp {
namespace {

using testing::event_data;

// A request (with an id) or a notification; null params are left out, as JSON-RPC wants.
nlohmann::json rpc(std::optional<int> id, std::string method, nlohmann::json params) {
  // The message starts with the two members that requests and notifications share; the id and the
  // params join only when they are given.
  nlohmann::json message = {{"jsonrpc", "2.0"}, {"method", std::move(method)}};
  // An id is what makes a server answer. Without one, JSON-RPC treats the message as a
  // notification and no reply may be awaited.
  if (id) message["id"] = *id;
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

nlohmann::json notification(std::string method, nlohmann::json params) {
  return rpc(std::nullopt, std::move(method), std::move(params));
}

// The server's message that `pick` accepts, waiting for it.
std::optional<nlohmann::json> server_message(testing::LspHarness& h, std::uint32_t channel,
                                             const std::function<bool(const nlohmann::json&)>& pick) {
  // Filled from inside the wait below. It stays empty when the server exits or the time runs out
  // first, so callers must test it before use.
  std::optional<nlohmann::json> found;
  // The predicate goes through the channel's messages from the first one, so an answer that
  // arrived before this call is found too.
  h.events->wait(channel, [&](const std::vector<nlohmann::json>& events) {
    for (const auto& data : event_data(events, "message")) {
      auto value = nlohmann::json::parse(data);
      if (pick(value)) {
        found = value;
        return true;
      }
    }
    // An exit also ends the wait: a server that died will send nothing more, and the test fails at
    // once instead of after 40 seconds.
    return testing::has_exit(events);
  }, std::chrono::seconds(40));
  return found;
}

TEST(LspRealServers, ClangdDiagnosticsShutdownAndStop) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/clangd")) << "clangd is not installed (scripts/setup installs it)";
  testing::LspHarness h;
  h.open_trusted();
  auto file = h.root / "broken.c";
  // The undeclared name is the one error in the file, and the diagnostic is later searched for it.
  testing::write_file(file, "int main(void) { return missing_name; }\n");
  auto started = h.start("cpp", 1, h.root);
  ASSERT_TRUE(started.ok) << started.value.dump();
  EXPECT_EQ(started.value["session"], 1);
  EXPECT_EQ(started.value["command"], "/usr/bin/clangd");
  auto session = started.value["session"].get<std::uint32_t>();
  // Compared as text with the uri clangd sends back, so both sides must spell the path alike.
  std::string uri = "file://" + file.string();

  ASSERT_TRUE(h.send(session, rpc(1, "initialize", {{"processId", nullptr},
                                                    {"rootUri", "file://" + h.root.string()},
                                                    {"capabilities", nlohmann::json::object()}})
                                  .dump())
                  .ok);
  // Messages without an id read as 0 here, so notifications sent before the reply are passed over.
  auto initialized = server_message(h, 1, [](const auto& m) { return m.value("id", 0) == 1; });
  ASSERT_TRUE(initialized) << nlohmann::json(h.events->messages(1)).dump().substr(0, 2000);
  EXPECT_TRUE((*initialized)["result"].contains("capabilities"));
  // The protocol wants this notification after the initialize reply and before any document is
  // opened.
  ASSERT_TRUE(h.send(session, notification("initialized", nlohmann::json::object()).dump()).ok);
  ASSERT_TRUE(h.send(session, notification("textDocument/didOpen",
                                           {{"textDocument", {{"uri", uri}, {"languageId", "c"}, {"version", 1},
                                                              {"text", testing::read_file(file)}}}})
                                  .dump())
                  .ok);
  // The method is tested first because replies have no params, and reading a missing key of a
  // const JSON object is undefined. An empty list is passed over too: a server may publish one
  // before it has found anything.
  auto diagnostics = server_message(h, 1, [&](const auto& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri &&
           !m["params"]["diagnostics"].empty();
  });
  ASSERT_TRUE(diagnostics) << nlohmann::json(h.events->messages(1)).dump().substr(0, 2000);
  // Only the identifier is looked for, so the test does not hang on the wording of the diagnostic.
  EXPECT_NE((*diagnostics)["params"]["diagnostics"][0]["message"].get<std::string>().find("missing_name"),
            std::string::npos);

  // The shutdown reply is awaited before the exit notification. Under the protocol a server ends
  // with code 0 only if shutdown came before exit, and that code is checked below.
  ASSERT_TRUE(h.send(session, rpc(2, "shutdown", nullptr).dump()).ok);
  ASSERT_TRUE(server_message(h, 1, [](const auto& m) { return m.value("id", 0) == 2; }));
  ASSERT_TRUE(h.send(session, notification("exit", nullptr).dump()).ok);
  auto events = h.until_exit(1);
  ASSERT_TRUE(testing::has_exit(events));
  EXPECT_EQ(events.back()["code"], 0);

  // The next start takes the next number; a stop kills it.
  auto second = h.start("cpp", 2, h.root);
  ASSERT_TRUE(second.ok) << second.value.dump();
  // The ended session's number 1 is not used again, though nothing else is running.
  EXPECT_EQ(second.value["session"], 2);
  EXPECT_TRUE(h.app.run("lsp_stop", {{"session", 2}}).ok);
  events = h.until_exit(2);
  ASSERT_TRUE(testing::has_exit(events));
  // A server ended by a signal reports 128 plus the signal's number, here 128 + 9 = 137, which
  // tells the stop from an exit of its own.
  EXPECT_EQ(events.back()["code"], 128 + SIGKILL);
}

TEST(LspRealServers, HandshakeAndOrderlyExit) {
  testing::LspHarness h;
  // The pinned npm server of the test peers stands in the search folder, as a global install would.
  std::filesystem::create_symlink(ZUVO_SOURCE_DIR + "/tests/peers/node_modules/.bin/typescript-language-server",
                                  h.bin / "typescript-language-server");
  // Done after the link is made, so the program is already in the search folder when the first
  // server starts.
  h.open_trusted();
  struct Case {
    std::string server;
    std::string command;
  };
  // Each row gives the language id sent to the start command and the full path the reply must name
  // for it.
  const Case cases[] = {
      {"go", "/usr/bin/gopls"},
      {"python", "/usr/bin/pylsp"},
      {"typescript", (h.bin / "typescript-language-server").string()},
  };
  std::uint32_t channel = 0;
  for (const auto& c : cases) {
    // The assertions below do not say which server they are about; the trace adds its name to a
    // failure.
    SCOPED_TRACE(c.server);
    // Each server gets a channel of its own. The request ids 1 and 2 repeat in every round, so on
    // a shared channel an earlier server's reply would match.
    auto started = h.start(c.server, ++channel, h.root);
    ASSERT_TRUE(started.ok) << started.value.dump();
    EXPECT_EQ(started.value["command"], c.command);
    auto session = started.value["session"].get<std::uint32_t>();
    // Session numbers count the starts of this harness and the channel goes up with them, so the
    // two agree while every start succeeds; a failed one has already ended the test.
    EXPECT_EQ(session, channel);
    ASSERT_TRUE(h.send(session, rpc(1, "initialize", {{"processId", nullptr},
                                                      {"rootUri", "file://" + h.root.string()},
                                                      {"capabilities", nlohmann::json::object()}})
                                    .dump())
                    .ok);
    auto initialized = server_message(h, channel, [](const auto& m) { return m.value("id", 0) == 1; });
    ASSERT_TRUE(initialized) << nlohmann::json(h.events->messages(channel)).dump().substr(0, 2000);
    EXPECT_TRUE((*initialized)["result"].contains("capabilities"));
    ASSERT_TRUE(h.send(session, notification("initialized", nlohmann::json::object()).dump()).ok);
    ASSERT_TRUE(h.send(session, rpc(2, "shutdown", nullptr).dump()).ok);
    ASSERT_TRUE(server_message(h, channel, [](const auto& m) { return m.value("id", 0) == 2; }));
    ASSERT_TRUE(h.send(session, notification("exit", nullptr).dump()).ok);
    auto events = h.until_exit(channel);
    ASSERT_TRUE(testing::has_exit(events));
    // The code of a server that left by itself after shutdown and exit; a killed one would give
    // 137.
    EXPECT_EQ(events.back()["code"], 0);
  }
}

}  // namespace
}  // namespace zuvo::lsp
