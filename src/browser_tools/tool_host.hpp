// The endpoint's view of the application: whether a bearer token belongs to a registered agent,
// and running one tool call for it. Called from many connection threads at once.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::browser_tools {

struct ToolCallOutcome {
  std::vector<nlohmann::json> content;
  bool is_error = false;
};

class BrowserToolHost {
 public:
  virtual ~BrowserToolHost() = default;
  virtual bool agent_browser_token_known(std::string_view token) = 0;
  // Never fails: a refusal or a failed tool is an outcome with `is_error`.
  virtual ToolCallOutcome agent_browser_tool_call(std::string_view token, std::string_view tool,
                                                  const nlohmann::json& arguments) = 0;
};

}  // namespace zuvo::browser_tools
