// The entry of every browser tool call: the setting, the agent's registration and whether the user
// took its pane back decide whether the call runs; one agent's calls run one after another under its
// call lock; the page driver does the work; an audit row records each call that ran.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "browser_tools/agent_call.hpp"
#include "browser_tools/tool_host.hpp"

namespace zuvo::browser_tools {

inline constexpr std::string_view kControlOffText =
    "The user turned off agents' use of the browser in ZUVOFORGE (setting browser.agentControl). Do not use the "
    "browser tools unless the user turns it on again.";
inline constexpr std::string_view kUnknownAgentText = "ZUVOFORGE does not know this agent.";
inline constexpr std::string_view kPaneTakenBackText =
    "The user took your Browser pane back and stopped your use of the browser. Do not use the browser tools again "
    "unless the user asks you to.";

// Never fails: refusals and the driver's failures are outcomes with `is_error`.
ToolCallOutcome agent_browser_tool_call(const BrowserToolsContext& context, const PageDriver& driver,
                                        std::string_view token, std::string_view tool,
                                        const nlohmann::json& arguments);

// The audit detail of one call: the agent's name and session, the tool without "browser_", the
// arguments that name what it acted on (the typed text only by its length), and the refusal on failure.
std::string agent_browser_audit_detail(const AgentBrowserCall& call, std::string_view tool,
                                       const nlohmann::json& arguments, const std::optional<std::string>& error);

// The application's BrowserToolHost: the registrations' token check and the gate over `driver`.
// It holds the application weakly (the application's state holds the endpoint that holds the host);
// `context.app` is filled in for each call.
class AgentBrowserHost final : public BrowserToolHost {
 public:
  AgentBrowserHost(std::weak_ptr<App> app, BrowserToolsContext context, PageDriver driver)
      : app_(std::move(app)), context_(std::move(context)), driver_(std::move(driver)) {}
  bool agent_browser_token_known(std::string_view token) override;
  ToolCallOutcome agent_browser_tool_call(std::string_view token, std::string_view tool,
                                          const nlohmann::json& arguments) override;

 private:
  std::weak_ptr<App> app_;
  BrowserToolsContext context_;
  PageDriver driver_;
};

}  // namespace zuvo::browser_tools
