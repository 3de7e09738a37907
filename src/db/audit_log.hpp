// The audit log: an append-only record of high-impact operations. A failed write never fails the
// operation that was audited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo {

struct AuditRow {
  std::int64_t id = 0;
  std::int64_t ts_ms = 0;
  std::string actor;
  std::string action;
  std::optional<std::string> target;
  std::optional<std::string> detail;
};

// {id, tsMs, actor, action, target, detail}, in that order; absent values as null.
void to_json(nlohmann::ordered_json& out, const AuditRow& row);

inline constexpr std::uint32_t kAuditListDefault = 200;
inline constexpr std::uint32_t kAuditListMax = 5000;

// Appends a row by actor "user" under the database lock and drops any error. Never call it while
// holding the lock: use audit_log_insert on the held connection instead.
void audit_log_write(db::Database& database, std::string_view action,
                     std::optional<std::string_view> target = std::nullopt,
                     std::optional<std::string_view> detail = std::nullopt);

// Appends a row on a connection the caller holds, maybe inside its own transaction.
Status audit_log_insert(db::Connection& connection, std::string_view actor, std::string_view action,
                        std::optional<std::string_view> target, std::optional<std::string_view> detail);
// The same for a row made earlier, with its own time (its id is the database's to choose).
Status audit_row_insert(db::Connection& connection, const AuditRow& row);

// How many rows a listing returns: `limit` capped at 5000, 200 when absent.
std::uint32_t audit_list_count(std::optional<std::uint32_t> limit);

// The newest rows first.
Result<std::vector<AuditRow>> audit_list(db::Connection& connection, std::optional<std::uint32_t> limit);

}  // namespace zuvo
