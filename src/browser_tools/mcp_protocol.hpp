// The Model Context Protocol as the browser tools speak it: one JSON-RPC 2.0 message or batch in,
// its answer (or none) out. No state: the same message always gets the same answer, tool calls aside.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "browser_tools/tool_host.hpp"

namespace zuvo::browser_tools {

// The answer to send, or none when the message needs no answer (notifications, client answers, a
// batch of those). Objects keep their keys in ascending order.
std::optional<nlohmann::json> browser_mcp_handle(std::string_view token, const nlohmann::json& message,
                                                 BrowserToolHost& host);

nlohmann::json browser_mcp_result(const nlohmann::json& id, nlohmann::json result);
nlohmann::json browser_mcp_error(const nlohmann::json& id, int code, std::string_view message);

// What the server says to agents when they connect.
extern const std::string_view kBrowserToolsInstructions;

}  // namespace zuvo::browser_tools
