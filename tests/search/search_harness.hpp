// The commands of the search area through the dispatcher, on a state with a real migrated database.
#pragma once

#include <gtest/gtest.h>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "db/database.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::testing {

// Gives a test an app, a state and a database in a temporary folder, and runs commands by name
// with JSON arguments.
struct SearchHarness {
  // Declared first and so destroyed last: the folder outlives the state whose database file lies
  // in it.
  TempFolder data;
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  SearchHarness() {
    state->db = std::make_shared<db::Database>(db_open(data / "zuvo.db").value());
    app->manage(state);
  }

  commands::Reply run(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    // Both areas are looked through, so bookmark commands can be run here too.
    for (auto area : {commands::search_commands(), commands::bookmark_commands()}) {
      for (const auto& binding : area) {
        if (binding.name == name) {
          return commands::Dispatcher::run_handler(app, binding.handler, {std::string(name), args, {}, {}});
        }
      }
    }
    // An unknown name fails the test without ending it, and the caller still gets a reply to look
    // at.
    ADD_FAILURE() << "no command " << name;
    return commands::Reply::plain_failure("missing");
  }

  std::vector<AuditRow> audit() { return audit_list(*state->db->lock(), std::nullopt).value(); }
};

}  // namespace zuvo::testing
