// The page driver's crossings to the Browser panes' owner thread: one DevTools call with its
// failures worded for an agent, the pane checks, and the mark and load wait around an action.
// Errors are plain sentences, not CommandError: they go word for word into what the agent reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "browser_tools/agent_call.hpp"

namespace zuvo::browser_tools {

using PageValue = std::expected<nlohmann::json, std::string>;

struct PageMark {
  std::uint64_t console = 0;  // the page log's last entry id at the mark
  std::uint64_t loads = 0;    // navigations the pane had started at the mark
};

inline constexpr auto kDevToolsWait = std::chrono::seconds(10);
inline constexpr auto kScreenshotWait = std::chrono::seconds(15);
inline constexpr std::string_view kPageClosedText = "The Browser pane's page closed.";
inline constexpr std::string_view kDialogText =
    "The page did not answer in time (a dialog of its own may be open: the user has to close it).";

// One DevTools method on the pane's page: the answer as JSON (null for an empty answer), or the
// failure with " (DevTools <method> <params>)" after it; every time-out becomes the dialog text,
// and a call refused because the page shows a dialog keeps the browser's text as it is.
PageValue page_devtools(const AgentBrowserCall& call, const std::string& pane, std::string_view method,
                        const nlohmann::json& params, std::chrono::milliseconds wait = kDevToolsWait);
// How a failure of `method` reads for the agent.
std::string devtools_failure_text(std::string_view failure, std::string_view method, const nlohmann::json& params);

bool page_pane_open(const AgentBrowserCall& call, const std::string& pane);
// True only for a pane open in the "agents" profile.
bool page_pane_for_agents(const AgentBrowserCall& call, const std::string& pane);
void page_enable_dom(const AgentBrowserCall& call, const std::string& pane);
std::expected<PageMark, std::string> page_mark(const AgentBrowserCall& call, const std::string& pane);
// The wait after browser_navigate and browser_go: until every navigation begun after `mark` is
// done, at most the control's load limit, then 250 ms to settle; false when still loading.
bool wait_for_load(const AgentBrowserCall& call, const std::string& pane, std::uint64_t mark);
// The load limit as the still-loading texts give it: "30 s".
std::string load_limit_text(const AgentBrowserCall& call);
// After an action: empty, or the still-loading suffix when a navigation begun after `loads` is not
// done within the load limit.
std::string page_wait_load(const AgentBrowserCall& call, const std::string& pane, std::uint64_t loads);

// The pane's console and network report after `mark` (none: since its page loaded).
std::string page_console_report(const AgentBrowserCall& call, const std::string& pane,
                                std::optional<std::uint64_t> mark, std::size_t limit);

void pause_for(std::chrono::milliseconds length);

}  // namespace zuvo::browser_tools
