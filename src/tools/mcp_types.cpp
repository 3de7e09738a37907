/*
 * Builds ordered JSON from the handshake info, the tool annotations and a tool call's result.
 * nlohmann finds these overloads by argument-dependent lookup, so they must stay in the namespace
 * of their types, and the order of the assignments is the order of the members in the output.
 */
#include "tools/mcp_types.hpp"

#include "common/json_optional.hpp"

namespace zuvo::tools {

void to_json(nlohmann::ordered_json& out, const ServerInfo& info) {
  out = nlohmann::ordered_json::object();
  out["name"] = info.name;
  out["version"] = or_null(info.version);
  out["title"] = or_null(info.title);
  out["protocolVersion"] = info.protocol_version;
  out["instructions"] = or_null(info.instructions);
  out["hasTools"] = info.has_tools;
  out["toolsListChanged"] = info.tools_list_changed;
}

void to_json(nlohmann::ordered_json& out, const ToolAnnotations& annotations) {
  out = nlohmann::ordered_json::object();
  // An absent field is left out, so "not stated" stays apart from false: a read_only_hint of false
  // gives {"readOnlyHint":false}, an empty one gives {}.
  if (annotations.title) out["title"] = *annotations.title;
  if (annotations.read_only_hint) out["readOnlyHint"] = *annotations.read_only_hint;
  if (annotations.destructive_hint) out["destructiveHint"] = *annotations.destructive_hint;
  if (annotations.idempotent_hint) out["idempotentHint"] = *annotations.idempotent_hint;
  if (annotations.open_world_hint) out["openWorldHint"] = *annotations.open_world_hint;
}

void to_json(nlohmann::ordered_json& out, const ToolCallResult& result) {
  out = nlohmann::ordered_json::object();
  // Converted value by value; members keep the ascending order the server's values have here.
  auto content = nlohmann::ordered_json::array();
  for (const auto& item : result.content) content.push_back(nlohmann::ordered_json(item));
  out["content"] = std::move(content);
  // Written as null when absent, so the member itself is there in both cases.
  out["structuredContent"] =
      result.structured_content ? nlohmann::ordered_json(*result.structured_content) : nullptr;
  out["isError"] = result.is_error;
}

}  // namespace zuvo::tools
