// The three requests the program makes of a tool server: initialize (then "initialized"), the paged
// tools/list, and tools/call; what their answers become.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mcp_client.hpp"
#include "tools/mcp_types.hpp"

namespace zuvo::tools {

inline constexpr std::string_view kProtocolVersion = "2025-06-18";
inline constexpr std::chrono::seconds kHandshakeTimeout{30};
inline constexpr std::size_t kToolsMax = 1000;
inline constexpr int kToolPagesMax = 100;

std::expected<ServerInfo, McpError> mcp_initialize(McpClient& client,
                                                   std::chrono::milliseconds timeout = kHandshakeTimeout);
std::expected<std::vector<McpTool>, McpError> mcp_tools_list(McpClient& client,
                                                             std::chrono::milliseconds timeout = kHandshakeTimeout);
std::expected<ToolCallResult, McpError> tools_call(McpClient& client, const std::string& name, nlohmann::json arguments,
                                                   std::chrono::milliseconds timeout);

// The readers of the answers, apart for tests.
std::expected<ServerInfo, McpError> server_info_read(const nlohmann::json& result);
std::optional<McpTool> tool_read(const nlohmann::json& entry);
ToolAnnotations annotations_read(const nlohmann::json& value);
ToolCallResult call_result_read(nlohmann::json result);

}  // namespace zuvo::tools
