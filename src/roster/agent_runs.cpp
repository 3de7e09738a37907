/*
 * Lists a teammate's runs, renders a run as JSON and marks a run as ended. A run counts as open
 * while its ended_ms is NULL, and ending it depends on that state.
 */
#include "roster/agent_runs.hpp"

#include "common/json_optional.hpp"

namespace zuvo::roster {

void to_json(nlohmann::ordered_json& out, const AgentRun& run) {
  out = nlohmann::ordered_json::object();
  out["id"] = run.id;
  out["profileId"] = run.profile_id;
  out["engine"] = run.engine;
  out["cwd"] = run.cwd;
  out["task"] = or_null(run.task);
  out["startedMs"] = run.started_ms;
  out["endedMs"] = or_null(run.ended_ms);
  out["exitCode"] = or_null(run.exit_code);
  out["endReason"] = or_null(run.end_reason);
}

Result<std::vector<AgentRun>> list_profile_runs(db::Connection& connection, std::int64_t profile_id,
                                                std::uint32_t limit) {
  // The column order here must match both the NULL check and the positional initialiser of
  // AgentRun below.
  auto statement = connection.prepare(
      "SELECT id, profile_id, engine, cwd, task, started_ms, ended_ms, exit_code, end_reason FROM agent_runs "
      "WHERE profile_id = ?1 ORDER BY started_ms DESC, id DESC LIMIT ?2");
  if (!statement) return fail(std::move(statement.error()));
  // SQLite takes a negative LIMIT as no limit; widening from an unsigned 32-bit value can never
  // produce one. A limit of 0 gives an empty list.
  statement->bind(1, profile_id).bind(2, static_cast<std::int64_t>(limit));
  std::vector<AgentRun> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    const auto& r = *statement;
    // The columns left out (task, end time, exit code and end reason) may be NULL and are read as
    // optionals.
    for (int column : {0, 1, 2, 3, 5}) {
      if (r.is_null(column)) return fail(CommandError::db({0, "unexpected NULL in a run's row"}));
    }
    out.push_back({r.column_int(0), r.column_int(1), r.column_text(2), r.column_text(3), r.column_optional_text(4),
                   r.column_int(5), r.column_optional_int(6), r.column_optional_int(7), r.column_optional_text(8)});
  }
}

Status end_agent_run(db::Connection& connection, std::int64_t run_id, std::optional<std::int32_t> exit_code,
                     std::string_view reason) {
  // The test on ended_ms makes the first end win: if "exited" is stored and "app closed" follows,
  // the second update matches no row and the stored time, code and reason stay.
  auto statement = connection.prepare(
      "UPDATE agent_runs SET ended_ms = ?2, exit_code = ?3, end_reason = ?4 WHERE id = ?1 AND ended_ms IS NULL");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, run_id).bind(2, now_ms()).bind(3, exit_code).bind(4, reason).run();
}

}  // namespace zuvo::roster
