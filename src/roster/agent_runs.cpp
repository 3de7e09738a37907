#include "roster/agent_runs.hpp"

namespace zuvo::roster {

Status end_agent_run(db::Connection& connection, std::int64_t run_id, std::optional<std::int32_t> exit_code,
                     std::string_view reason) {
  auto statement = connection.prepare(
      "UPDATE agent_runs SET ended_ms = ?2, exit_code = ?3, end_reason = ?4 WHERE id = ?1 AND ended_ms IS NULL");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, run_id).bind(2, now_ms()).bind(3, exit_code).bind(4, reason).run();
}

}  // namespace zuvo::roster
