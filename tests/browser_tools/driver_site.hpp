// The page driver against this machine's Chromium: the loopback fixture site, Browser panes with
// an "agents" pane and a pane of the user's own profile, and an agent's call context.
#pragma once

#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "browser/browser_panes.hpp"
#include "browser/chromium_process.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/page_driver.hpp"
#include "filesystem/recording_hub.hpp"
#include "platform/spawn.hpp"
#include "runtime/app_handle.hpp"
#include "support/fixture_site.hpp"
#include "support/temp_folder.hpp"
#include "test_paths.hpp"

namespace zuvo::testing {

// tests/fixtures/site/site.py on a port of its own; ends when the test lets go of its stdin.
struct DriverSite : testing::FixtureSite {
  DriverSite() : FixtureSite(ZUVO_SOURCE_DIR + "/tests/fixtures/site/site.py") {}
};

struct DriverWorld {
  TempFolder data;
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
  std::shared_ptr<App> app = [this] {
    auto made = App::create({.headless = true, .main_thread_inline = true, .runtime_threads = 1});
    made->set_event_hub(hub);
    return made;
  }();
  std::shared_ptr<browser::BrowserPanes> panes = [this] {
    browser::BrowserConfig config;
    config.data_dir = data.path();
    config.downloads = data / "downloads";
    config.no_sandbox = ::geteuid() == 0;
    return std::make_shared<browser::BrowserPanes>(config);
  }();
  std::shared_ptr<browser_tools::AgentBrowserControl> control = std::make_shared<browser_tools::AgentBrowserControl>();
  browser_tools::AgentBrowserCall call{{app, control, panes, {}}, "token-1", "Claude", "claude", "a", 7};

  DriverWorld() { control->add_registration({"token-1", "Claude", "claude", "a", 7, false}); }

  browser_tools::ToolResult run(std::string_view tool, const nlohmann::json& arguments = nlohmann::json::object()) {
    return browser_tools::run_browser_tool(call, tool, arguments);
  }
  // The text items of a result joined, or "ERROR: " and the error text.
  static std::string text(const browser_tools::ToolResult& result) {
    if (const auto* error = std::get_if<std::string>(&result)) return "ERROR: " + *error;
    std::string out;
    for (const auto& item : std::get<browser_tools::ToolItems>(result)) {
      if (item.value("type", "") == "text") out += item.value("text", "");
    }
    return out;
  }
  std::string eval(const std::string& expression, const std::string& pane = "a") {
    auto answer = panes->devtools(pane, "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (!answer.ok) return "error: " + answer.text;
    auto value = nlohmann::json::parse(answer.text)["result"].value("value", nlohmann::json());
    return value.is_string() ? value.get<std::string>() : value.dump();
  }
};

// The ref ("e" and a number) on the first outline line that holds `line`.
inline std::string ref_in(const std::string& outline, const std::string& line) {
  auto at = outline.find(line);
  if (at == std::string::npos) return "no-line";
  std::smatch match;
  const std::string rest = outline.substr(at, outline.find('\n', at) - at);
  if (!std::regex_search(rest, match, std::regex("\\[ref=(e\\d+)\\]"))) return "no-ref";
  return match[1];
}

}  // namespace zuvo::testing
