/*
 * Answers one parsed JSON-RPC message at a time. browser_mcp_handle takes batches apart and
 * refuses anything that is not a non-empty object, handle_object picks the answer by method name,
 * and tools_call passes a tool's name and arguments to the host. An empty optional on the way back
 * means that nothing is sent. No state is kept between messages, so "tools/call" is answered even
 * when no "initialize" came before it.
 */
#include "browser_tools/mcp_protocol.hpp"

#include <array>
#include <string>

#include "browser_tools/tool_catalogue.hpp"

namespace zuvo::browser_tools {

const std::string_view kBrowserToolsInstructions =
    "Browser tools of ZUVOFORGE, the program you run in. browser_navigate opens a page in a Browser pane beside you, "
    "which the user watches as you work. Read it with browser_snapshot (an outline where each element has a ref like "
    "e42), then use browser_click, browser_type, browser_select and browser_press_key with those refs. Every action "
    "answers with the page as it is afterwards and the errors it reported. You browse in a profile of your own: you "
    "are not signed in where the user is. Never type passwords, payment details or one-time codes (those fields are "
    "refused): ask the user to do it.";

namespace {

using nlohmann::json;

// protocol_version returns one of these views, never a view into the client's message, so its
// result stays valid after the message is gone.
constexpr std::array<std::string_view, 4> kVersions = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
constexpr std::string_view kDefaultVersion = "2025-06-18";
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// Repeats the client's version when it is listed, so "2024-11-05" gets "2024-11-05" back. A
// missing, mistyped or unlisted version gets kDefaultVersion, which is not the first entry of the
// list.
std::string_view protocol_version(const json& params) {
  if (params.is_object()) {
    auto found = params.find("protocolVersion");
    if (found != params.end() && found->is_string()) {
      for (auto version : kVersions) {
        if (found->get_ref<const std::string&>() == version) return version;
      }
    }
  }
  return kDefaultVersion;
}

json initialize_result(const json& params) {
  return {{"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"instructions", kBrowserToolsInstructions},
          {"protocolVersion", protocol_version(params)},
          {"serverInfo", {{"name", "zuvoforge"}, {"title", "ZUVOFORGE browser"}, {"version", ZUVO_VERSION}}}};
}

// Two kinds of failure leave here. A bad name or bad arguments become a JSON-RPC error before the
// host is called; a tool that was called and failed is a normal result whose "isError" is true.
json tools_call(std::string_view token, const json& id, const json& params, BrowserToolHost& host) {
  const json* name = nullptr;
  if (params.is_object()) {
    if (auto found = params.find("name"); found != params.end() && found->is_string()) name = &*found;
  }
  // Past this check params is known to be an object, which the search for "arguments" below relies
  // on.
  if (!name) return browser_mcp_error(id, kInvalidParams, "tools/call needs a tool name");
  const auto& tool = name->get_ref<const std::string&>();
  if (!browser_mcp_tool_known(tool)) return browser_mcp_error(id, kInvalidParams, "Unknown tool: " + tool);
  json arguments = json::object();
  // Absent and null arguments both reach the host as an empty object; a list or a text is refused.
  if (auto found = params.find("arguments"); found != params.end() && !found->is_null()) {
    if (!found->is_object()) return browser_mcp_error(id, kInvalidParams, "the arguments must be an object");
    arguments = *found;
  }
  auto outcome = host.agent_browser_tool_call(token, tool, arguments);
  json content = json::array();
  for (auto& item : outcome.content) content.push_back(std::move(item));
  return browser_mcp_result(id, {{"content", std::move(content)}, {"isError", outcome.is_error}});
}

std::optional<json> handle_object(std::string_view token, const json& message, BrowserToolHost& host) {
  auto method = message.find("method");
  if (method == message.end() || !method->is_string()) {
    // A message without a method that carries a result or an error is a client's answer, and an
    // answer is not answered again.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return browser_mcp_error(nullptr, kInvalidRequest, "not a JSON-RPC request");
  }
  auto id = message.find("id");
  // Only an absent id makes a notification. An id of null is present, so that request runs and its
  // answer carries null.
  if (id == message.end()) return std::nullopt;  // a notification: nothing runs
  // Reading a missing key through a const object is undefined in this JSON library, so the
  // contains test has to come first.
  const json params = message.contains("params") ? message["params"] : json(nullptr);
  const auto& name = method->get_ref<const std::string&>();
  if (name == "initialize") return browser_mcp_result(*id, initialize_result(params));
  if (name == "ping") return browser_mcp_result(*id, json::object());
  if (name == "tools/list") return browser_mcp_result(*id, {{"tools", browser_mcp_tools()}});
  if (name == "tools/call") return tools_call(token, *id, params, host);
  if (name == "prompts/list") return browser_mcp_result(*id, {{"prompts", json::array()}});
  if (name == "resources/list") return browser_mcp_result(*id, {{"resources", json::array()}});
  return browser_mcp_error(*id, kMethodNotFound, "Method not found: " + name);
}

}  // namespace

json browser_mcp_result(const json& id, json result) {
  return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

json browser_mcp_error(const json& id, int code, std::string_view message) {
  return {{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// Calls itself for each batch element, and elements without an answer leave no gap: a ping and a
// notification together give an array with one answer.
std::optional<json> browser_mcp_handle(std::string_view token, const json& message, BrowserToolHost& host) {
  if (message.is_array()) {
    json answers = json::array();
    for (const auto& element : message) {
      if (auto answer = browser_mcp_handle(token, element, host)) answers.push_back(std::move(*answer));
    }
    if (answers.empty()) return std::nullopt;
    return answers;
  }
  if (!message.is_object() || message.empty()) return browser_mcp_error(nullptr, kInvalidRequest, "not a JSON-RPC request");
  return handle_object(token, message, host);
}

}  // namespace zuvo::browser_tools
