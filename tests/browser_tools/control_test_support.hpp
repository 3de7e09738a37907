// An application with a database and a recording event hub, for the browser tools' tests.
#pragma once

#include <memory>

#include "state/app_state.hpp"
#include "browser_tools/agent_control.hpp"
#include "db/audit_log.hpp"
#include "db/database_test_support.hpp"
#include "filesystem/recording_hub.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// The members build on one another in declaration order: the database file lies in the folder, the
// hub is installed on the finished app, and state and control are references into what the app
// holds. Moving a member above one it uses would read it before it exists. Destruction runs
// backwards, so the folder goes last.
struct BrowserToolsFixture {
  TempFolder folder;
  std::shared_ptr<App> app = app_with_database(folder / "zuvo.db");
  std::shared_ptr<RecordingHub> hub = [this] {
    auto recording = std::make_shared<RecordingHub>();
    app->set_event_hub(recording);
    return recording;
  }();
  AppState& state = *app->state();
  browser_tools::AgentBrowserControl& control = *state.agent_browser;

  browser_tools::BrowserToolsContext context() { return browser_tools_context(app, state); }

  void add_agent(std::string token, std::string name, std::optional<std::string> pane = std::nullopt,
                 std::optional<std::uint32_t> session = std::nullopt) {
    control.add_registration({std::move(token), std::move(name), "claude", std::move(pane), session, false});
  }

  // The audit rows of the browser tools, oldest first.
  std::vector<AuditRow> audit_rows() {
    // The lock is held until the function returns, so call this with no other lock on the database
    // held.
    auto locked = state.db->lock();
    auto rows = audit_list(*locked, 5000).value();
    std::erase_if(rows, [](const AuditRow& row) { return row.action != "browser.agent"; });
    // The list arrives newest first, so turning it round gives the order in which things happened.
    std::ranges::reverse(rows);
    return rows;
  }
};

}  // namespace zuvo::testing
