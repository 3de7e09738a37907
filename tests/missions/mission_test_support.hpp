// A migrated database for the mission store tests, a mission record to start from, and a row as
// text to prove a refused change left it exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/database.hpp"
#include "db/sqlite.hpp"
#include "missions/mission_records.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::missions::testing {

// The defaults give a draft whose folder is the repository root itself, so a test names just the
// values it cares about. Both times start equal, so a later change to updated_ms alone shows up.
inline Mission sample_mission(std::string id, MissionState state = MissionState::Draft, std::string folder = "/w/repo",
                              std::uint64_t created_ms = 1000) {
  Mission m;
  m.id = std::move(id);
  m.repo_root = "/w/repo";
  m.folder = std::move(folder);
  m.objective = "Add a settings page";
  m.state = state;
  m.planner = "claude";
  m.worker = "codex";
  m.max_parallel = 2;
  m.max_rounds = 1;
  m.verify_command = "sh verify.sh";
  m.verify_timeout_secs = 600;
  m.created_ms = created_ms;
  m.updated_ms = created_ms;
  return m;
}

// Title, detail and scope are all built from the key: planned("t1") has the scope src/t1. Two
// calls with the same arguments are equal, so a stored task can be compared with a fresh call.
inline PlannedTask planned(std::string key, std::vector<std::string> depends_on = {}) {
  return PlannedTask{key, "Title of " + key, "Detail of " + key, {"src/" + key}, std::move(depends_on)};
}

// The folder has to be declared before the connection: members are initialised in this order, and
// the database path comes from the folder. They are destroyed in reverse, so the connection goes
// first.
struct MissionDb {
  zuvo::testing::TempFolder folder;
  db::Connection connection = db_open(folder / "zuvo.db").value();

  void insert(const Mission& mission) { ASSERT_TRUE(mission_insert(connection, mission)); }

  void exec(const std::string& sql) { ASSERT_TRUE(connection.exec(sql)) << sql; }

  // Every column of one row, quoted as SQL writes literals.
  std::string row(std::string_view table, std::string_view id) {
    std::string columns;
    for (const auto& name : texts("SELECT name FROM pragma_table_info('" + std::string(table) + "')")) {
      // Columns id and state would give quote(id) || '|' || quote(state). quote turns an SQL NULL
      // into the text NULL; a bare NULL would make the whole joined value NULL.
      columns += (columns.empty() ? "" : " || '|' || ") + std::string("quote(") + name + ")";
    }
    auto statement = connection.prepare("SELECT " + columns + " FROM " + std::string(table) + " WHERE id = ?1").value();
    statement.bind(1, id);
    return statement.step().value() ? statement.column_text(0) : "(no row)";
  }

  // Reads column 0 of each result row, so a query that needs several values joins them into one
  // text.
  std::vector<std::string> texts(const std::string& sql) {
    auto statement = connection.prepare(sql).value();
    std::vector<std::string> out;
    while (statement.step().value()) out.push_back(statement.is_null(0) ? "NULL" : statement.column_text(0));
    return out;
  }

};

}  // namespace zuvo::missions::testing
