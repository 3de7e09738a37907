// The user's answer to a plugin's tool call that asks: the request is published as
// "tool-approval", waits for `tool_approval_answer` at most the manager's approval wait, and ends
// with "tool-approval-closed" whoever ended it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "tools/mcp_types.hpp"
#include "tools/tool_manager.hpp"

namespace zuvo::tools {

inline constexpr std::size_t kApprovalArgumentsChars = 8000;

struct ApprovalRequest {
  std::uint64_t id = 0;
  std::string server;
  std::string server_name;
  std::string tool;
  std::string full_name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  ToolAnnotations annotations;
  std::string arguments;  // indented; whole
  std::string requested_by;
};

// The arguments as the dialog shows them: two spaces per level, members in ascending order.
std::string approval_arguments_text(const nlohmann::json& arguments);

// The event's payload. Beside the first 8000 characters of the arguments it says whether they
// were cut, their full size in bytes, and (when cut) the whole text, so nothing is approved unseen.
nlohmann::json approval_payload(const ApprovalRequest& request);

// Blocks until answered or until the wait ends (none).
std::optional<ApprovalAnswer> approval_request(const ToolManagerPtr& manager, const ApprovalRequest& request);
// Conflict "This request was already answered or has expired." for an id that waits no more.
Status approval_answer(const ToolManagerPtr& manager, std::uint64_t id, ApprovalAnswer answer);

}  // namespace zuvo::tools
