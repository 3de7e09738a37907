// The twelve browser tools as agents learn them from tools/list, in their fixed order.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::browser_tools {

// Built afresh on every call; objects keep their keys in ascending order.
nlohmann::json browser_mcp_tools();

// Whether `name` is one of the tools, byte for byte.
bool browser_mcp_tool_known(std::string_view name);

}  // namespace zuvo::browser_tools
