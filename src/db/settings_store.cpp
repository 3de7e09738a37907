#include "db/settings_store.hpp"

#include <iostream>

#include "common/json_depth.hpp"

namespace zuvo {

Result<nlohmann::json> settings_read_scope(db::Connection& connection, std::string_view scope) {
  auto statement = connection.prepare("SELECT key, value FROM settings WHERE scope = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, scope);
  auto out = nlohmann::json::object();
  while (true) {
    auto more = statement->step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return out;
    auto key = statement->column_text(0);
    auto value = json_parse_bounded(statement->column_text(1));
    if (value) {
      out[key] = std::move(*value);
    } else if (value.error() == JsonRefusal::TooDeep) {
      // Left in the table: a later write replaces it, nothing is lost by reading around it.
      std::cerr << "settings: " << json_too_deep(std::string(scope) + "." + key).message() << "; it is left out\n";
    }
  }
}

Status settings_write(db::Connection& connection, std::string_view scope, std::string_view key,
                      const std::optional<nlohmann::json>& value) {
  if (!value || value->is_null()) {
    auto statement = connection.prepare("DELETE FROM settings WHERE scope = ?1 AND key = ?2");
    if (!statement) return fail(std::move(statement.error()));
    return statement->bind(1, scope).bind(2, key).run();
  }
  auto statement = connection.prepare(
      "INSERT INTO settings (scope, key, value, updated_ms) VALUES (?1, ?2, ?3, ?4)\n"
      "ON CONFLICT(scope, key) DO UPDATE SET value = excluded.value, updated_ms = excluded.updated_ms");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, scope).bind(2, key).bind(3, value->dump()).bind(4, now_ms()).run();
}

}  // namespace zuvo
