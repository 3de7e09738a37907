#include "db/settings_store.hpp"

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
    auto value = nlohmann::json::parse(statement->column_text(1), nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) out[statement->column_text(0)] = std::move(value);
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
