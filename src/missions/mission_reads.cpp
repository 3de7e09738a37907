/*
 * Reads a short, four-column form of a mission. Both queries start from the same SELECT text and
 * share one row reader, which takes columns by position, so the two must change together. No match
 * is NotFound for a single id but an empty list for a folder.
 */
#include "missions/mission_reads.hpp"

namespace zuvo::missions {

namespace {

constexpr std::string_view kColumns = "SELECT id, folder, objective, created_ms FROM vantor_missions";

Mission read_row(const db::Statement& row) {
  return {row.column_text(0), row.column_text(1), row.column_text(2), row.column_int(3)};
}

}  // namespace

Result<Mission> mission_get(db::Connection& connection, std::string_view id) {
  auto statement = connection.prepare(std::string(kColumns) + " WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(CommandError::not_found("there is no VANTOR mission " + std::string(id)));
  return read_row(*statement);
}

Result<std::vector<Mission>> missions_in_folder(db::Connection& connection, std::string_view folder) {
  // The stored text is compared as it is, with no trimming: "/a/" does not find "/a". The id
  // settles the order of missions created in the same millisecond.
  auto statement = connection.prepare(std::string(kColumns) + " WHERE folder = ?1 ORDER BY created_ms DESC, id");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, folder);
  std::vector<Mission> out;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return out;
    out.push_back(read_row(*statement));
  }
}

}  // namespace zuvo::missions
