/*
 * Writes and lists the rows of the audit log. Both insert calls end in insert_at and differ only
 * in where the time comes from: the clock, or a row made earlier. audit_log_write takes the
 * database lock itself and goes through the same path, while the others work on a connection the
 * caller holds.
 */
#include "db/audit_log.hpp"

#include <algorithm>

#include "db/durable_writes.hpp"

namespace zuvo {

void to_json(nlohmann::ordered_json& out, const AuditRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["tsMs"] = row.ts_ms;
  out["actor"] = row.actor;
  out["action"] = row.action;
  out["target"] = row.target ? nlohmann::ordered_json(*row.target) : nullptr;
  out["detail"] = row.detail ? nlohmann::ordered_json(*row.detail) : nullptr;
}

void audit_log_write(db::Database& database, std::string_view action, std::optional<std::string_view> target,
                     std::optional<std::string_view> detail) {
  // The lock comes first because the durable setting and the insert both work on the held
  // connection; it is released last, at the end of the scope.
  auto connection = database.lock();
  db::DurableWrites durable(*connection);
  (void)audit_log_insert(*connection, "user", action, target, detail);
}

namespace {

Status insert_at(db::Connection& connection, std::int64_t ts_ms, std::string_view actor, std::string_view action,
                 std::optional<std::string_view> target, std::optional<std::string_view> detail) {
  // Written by many commands, some of them many times a second: kept prepared.
  auto statement = connection.prepare_cached(
      "INSERT INTO audit_log (ts_ms, actor, action, target, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!statement) return fail(std::move(statement.error()));
  // An absent target or detail is bound as an empty optional, the counterpart of the optional
  // columns audit_list reads.
  statement->bind(1, ts_ms).bind(2, actor).bind(3, action).bind(4, target).bind(5, detail);
  return statement->run();
}

}  // namespace

Status audit_log_insert(db::Connection& connection, std::string_view actor, std::string_view action,
                        std::optional<std::string_view> target, std::optional<std::string_view> detail) {
  return insert_at(connection, now_ms(), actor, action, target, detail);
}

// `row.id` is ignored.
Status audit_row_insert(db::Connection& connection, const AuditRow& row) {
  return insert_at(connection, row.ts_ms, row.actor, row.action, row.target, row.detail);
}

// The cap applies only to a given limit: 9000 becomes 5000, 50 stays 50, and 0 stays 0 and lists
// nothing.
std::uint32_t audit_list_count(std::optional<std::uint32_t> limit) {
  return limit ? std::min(*limit, kAuditListMax) : kAuditListDefault;
}

// Newest means last inserted, by id and not by time: a row stamped earlier but written later comes
// first.
Result<std::vector<AuditRow>> audit_list(db::Connection& connection, std::optional<std::uint32_t> limit) {
  auto statement = connection.prepare(
      "SELECT id, ts_ms, actor, action, target, detail FROM audit_log ORDER BY id DESC LIMIT ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, static_cast<std::int64_t>(audit_list_count(limit)));
  std::vector<AuditRow> rows;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return rows;
    // The values fill AuditRow in the order of its fields, so the SELECT list and the struct must
    // keep the same order.
    rows.push_back({statement->column_int(0), statement->column_int(1), statement->column_text(2),
                    statement->column_text(3), statement->column_optional_text(4),
                    statement->column_optional_text(5)});
  }
}

}  // namespace zuvo
