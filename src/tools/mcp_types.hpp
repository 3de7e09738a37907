// What the handshake, the tool listing and a tool call give, and their JSON forms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::tools {

inline constexpr std::string_view kProgramVersion = "0.17.2";

struct ServerInfo {
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> title;
  std::string protocol_version;
  std::optional<std::string> instructions;
  bool has_tools = false;
  bool tools_list_changed = false;
};

struct ToolAnnotations {
  std::optional<std::string> title;
  std::optional<bool> read_only_hint;
  std::optional<bool> destructive_hint;
  std::optional<bool> idempotent_hint;
  std::optional<bool> open_world_hint;
};

struct McpTool {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  nlohmann::json input_schema;
  std::optional<nlohmann::json> output_schema;
  ToolAnnotations annotations;
};

struct ToolCallResult {
  std::vector<nlohmann::json> content;
  std::optional<nlohmann::json> structured_content;
  bool is_error = false;
};

// {name, version, title, protocolVersion, instructions, hasTools, toolsListChanged}.
void to_json(nlohmann::ordered_json& out, const ServerInfo& info);
// Only the fields present, in declared order; {} when none is.
void to_json(nlohmann::ordered_json& out, const ToolAnnotations& annotations);
// {content, structuredContent, isError}.
void to_json(nlohmann::ordered_json& out, const ToolCallResult& result);

}  // namespace zuvo::tools
