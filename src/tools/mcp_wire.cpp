/*
 * Runs the MCP handshake, the tool listing and tool calls over a McpClient, and turns the server's
 * JSON into the program's types. Requests go through client.request, whose errors are passed on
 * unchanged; the answers go to readers that need no client. The readers check types before they
 * convert, because nlohmann's typed access throws on a mismatch. An optional member of the wrong
 * type therefore reads as absent, while an unsupported version or a missing tools list becomes a
 * Protocol error.
 */
#include "tools/mcp_wire.hpp"

#include <array>

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::tools {

namespace {

// The refusal text in server_info_read spells these out by hand, so both change together.
// kProtocolVersion, which mcp_initialize offers, has to be among them, or a server that agrees to
// the offer would be refused.
constexpr std::array<std::string_view, 3> kSupportedVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};

McpError protocol(std::string text) { return McpError{.kind = McpError::Kind::Protocol, .text = std::move(text)}; }

// A missing key, a value of another type and a non-object all read as absent. A max_chars of 0
// means the text is not cut.
std::optional<std::string> string_member(const nlohmann::json& object, const char* key, std::size_t max_chars = 0) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  auto text = found->get<std::string>();
  return max_chars ? first_chars(text, max_chars) : text;
}

}  // namespace

std::expected<ServerInfo, McpError> server_info_read(const nlohmann::json& result) {
  // An answer that is no object or has no version string keeps this text, which matches no known
  // version. It is refused below, so the value() calls further down, which throw on a non-object,
  // see objects only.
  std::string version = "(no version)";
  if (auto given = string_member(result, "protocolVersion")) version = *given;
  bool supported = false;
  for (auto known : kSupportedVersions) supported = supported || version == known;
  if (!supported) {
    return std::unexpected(protocol("The server speaks MCP " + version +
                                    " ; ZUVOFORGE speaks 2025-06-18, 2025-03-26, 2024-11-05."));
  }
  ServerInfo info;
  info.protocol_version = version;
  auto server = result.value("serverInfo", nlohmann::json(nullptr));
  info.name = string_member(server, "name").value_or("MCP server");
  info.version = string_member(server, "version");
  info.title = string_member(server, "title");
  info.instructions = string_member(result, "instructions", 4000);
  auto capabilities = result.value("capabilities", nlohmann::json(nullptr));
  // Presence alone counts: "tools": {} sets has_tools and leaves tools_list_changed false.
  if (capabilities.is_object() && capabilities.contains("tools")) {
    info.has_tools = true;
    const auto& tools = capabilities["tools"];
    info.tools_list_changed = tools.is_object() && tools.value("listChanged", nlohmann::json(nullptr)) == true;
  }
  return info;
}

std::expected<ServerInfo, McpError> mcp_initialize(McpClient& client, std::chrono::milliseconds timeout) {
  nlohmann::json params = {
      {"capabilities", nlohmann::json::object()},
      {"clientInfo", {{"name", "ZUVOFORGE"}, {"title", "ZUVOFORGE"}, {"version", std::string(kProgramVersion)}}},
      {"protocolVersion", std::string(kProtocolVersion)}};
  auto answer = client.request("initialize", std::move(params), timeout);
  if (!answer) return std::unexpected(answer.error());
  auto info = server_info_read(*answer);
  if (!info) return info;
  // The transport gets the agreed version before the next message goes out. The info is set last,
  // so a failed handshake leaves the client's info as it was.
  client.transport().set_protocol_version(info->protocol_version);
  client.notify("notifications/initialized", nullptr);
  client.set_info(*info);
  return info;
}

// Takes an object, or an array of up to five values in the order of kNames: [null, true] sets
// read_only_hint alone. Null counts as absent, but one value of a wrong type discards them all, so
// {"title": 5, "readOnlyHint": true} gives no annotations.
ToolAnnotations annotations_read(const nlohmann::json& value) {
  ToolAnnotations out;
  std::array<nlohmann::json, 5> fields;
  static constexpr std::array<const char*, 5> kNames = {"title", "readOnlyHint", "destructiveHint", "idempotentHint",
                                                        "openWorldHint"};
  if (value.is_object()) {
    for (std::size_t i = 0; i < kNames.size(); ++i) fields[i] = value.value(kNames[i], nlohmann::json(nullptr));
  } else if (value.is_array() && value.size() <= 5) {
    for (std::size_t i = 0; i < value.size(); ++i) fields[i] = value[i];
  } else {
    return out;
  }
  if (!fields[0].is_null() && !fields[0].is_string()) return {};
  for (std::size_t i = 1; i < 5; ++i) {
    if (!fields[i].is_null() && !fields[i].is_boolean()) return {};
  }
  if (fields[0].is_string()) out.title = fields[0].get<std::string>();
  std::array<std::optional<bool>*, 4> hints = {&out.read_only_hint, &out.destructive_hint, &out.idempotent_hint,
                                               &out.open_world_hint};
  // The title has no slot in hints, so hint i comes from field i + 1.
  for (std::size_t i = 0; i < 4; ++i) {
    if (fields[i + 1].is_boolean()) *hints[i] = fields[i + 1].get<bool>();
  }
  return out;
}

std::optional<McpTool> tool_read(const nlohmann::json& entry) {
  auto raw = string_member(entry, "name");
  if (!raw) return std::nullopt;
  auto name = trimmed_text(*raw);
  // Counts bytes, not characters. A longer name drops the whole tool, while a long title or
  // description is merely shortened.
  if (name.empty() || name.size() > 128) return std::nullopt;
  for (char32_t c : to_u32(name)) {
    if (is_control(c)) return std::nullopt;
  }
  McpTool tool;
  tool.name = std::move(name);
  tool.title = string_member(entry, "title", 200);
  tool.description = string_member(entry, "description", 4000);
  // A name was found above, so entry is known to be an object and value() can be called on it.
  auto input = entry.value("inputSchema", nlohmann::json(nullptr));
  tool.input_schema = input.is_object() ? input : nlohmann::json{{"type", "object"}};
  auto output = entry.value("outputSchema", nlohmann::json(nullptr));
  if (output.is_object()) tool.output_schema = output;
  tool.annotations = annotations_read(entry.value("annotations", nlohmann::json(nullptr)));
  return tool;
}

std::expected<std::vector<McpTool>, McpError> mcp_tools_list(McpClient& client, std::chrono::milliseconds timeout) {
  std::vector<McpTool> tools;
  std::optional<std::string> cursor;
  int pages = 0;
  while (true) {
    nlohmann::json params = nlohmann::json::object();
    if (cursor) params["cursor"] = *cursor;
    auto answer = client.request("tools/list", std::move(params), timeout);
    if (!answer) return std::unexpected(answer.error());
    if (!answer->is_object() || !answer->contains("tools") || !(*answer)["tools"].is_array()) {
      return std::unexpected(protocol("tools/list answered without a tools list"));
    }
    ++pages;
    for (const auto& entry : (*answer)["tools"]) {
      // At the limit a further entry ends the listing as a success with the first 1000 tools.
      // Entries that tool_read refuses do not count towards it.
      if (tools.size() >= kToolsMax) return tools;
      if (auto tool = tool_read(entry)) tools.push_back(std::move(*tool));
    }
    auto next = string_member(*answer, "nextCursor");
    if (!next || next->empty()) return tools;
    cursor = std::move(next);
    // Reached only when the server gave another cursor, so a listing of exactly 100 pages
    // succeeds. A cursor on page 100 fails the call and gives up the tools gathered so far; this
    // also ends the loop for a server that keeps repeating a cursor.
    if (pages >= kToolPagesMax) {
      return std::unexpected(protocol("tools/list returned more than " + std::to_string(kToolPagesMax) + " pages"));
    }
  }
}

// Taken by value so that the items can be moved out instead of copied. A non-object gives an empty
// result with is_error false.
ToolCallResult call_result_read(nlohmann::json result) {
  ToolCallResult out;
  if (!result.is_object()) return out;
  if (auto content = result.find("content"); content != result.end() && content->is_array()) {
    out.content.reserve(content->size());
    for (auto& item : *content) out.content.push_back(std::move(item));
  }
  if (auto structured = result.find("structuredContent"); structured != result.end() && !structured->is_null()) {
    out.structured_content = std::move(*structured);
  }
  // Only the JSON value true marks an error; 1 or "true" does not, as values of different JSON
  // types compare unequal here.
  out.is_error = result.value("isError", nlohmann::json(nullptr)) == true;
  return out;
}

std::expected<ToolCallResult, McpError> tools_call(McpClient& client, const std::string& name, nlohmann::json arguments,
                                                   std::chrono::milliseconds timeout) {
  auto answer = client.request("tools/call", {{"arguments", std::move(arguments)}, {"name", name}}, timeout);
  if (!answer) return std::unexpected(answer.error());
  return call_result_read(std::move(*answer));
}

}  // namespace zuvo::tools
