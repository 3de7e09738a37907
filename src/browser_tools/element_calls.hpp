// Acting on an element an agent named by its ref (the backend node id): resolving it into a page
// object of the group "zuvoforge-agent", running a function text with it as `this`, naming it in a
// few words for messages, and releasing the group when a tool is done.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser_tools/page_calls.hpp"

namespace zuvo::browser_tools {

inline constexpr std::string_view kObjectGroup = "zuvoforge-agent";
inline constexpr std::string_view kGoneText = "The element is gone from the page.";

// The remote object id of a node still in its document; a node the page removed is gone, though
// the browser would still resolve it.
std::expected<std::string, std::string> page_resolve_node(const AgentBrowserCall& call, const std::string& pane,
                                                          std::int64_t node);
// `function_text` run on the node, its return value by value (null when there is none).
PageValue page_call_function(const AgentBrowserCall& call, const std::string& pane, std::int64_t node,
                             std::string_view function_text, nlohmann::json arguments);
// The answer of "Runtime.callFunctionOn" read: the value, or "The page refused it: " and why.
PageValue function_result(const nlohmann::json& answer);
void page_release_objects(const AgentBrowserCall& call, const std::string& pane);
std::string page_element_label(const AgentBrowserCall& call, const std::string& pane, std::int64_t node,
                               std::string_view node_name);
// The label from an "Accessibility.getPartialAXTree" answer (null when the call failed).
std::string element_label(const nlohmann::json& partial_tree, std::int64_t node, std::string_view node_name);
std::optional<std::string> described_node_name(const nlohmann::json& answer);
std::vector<std::string> json_string_items(const nlohmann::json& items);

}  // namespace zuvo::browser_tools
