#include "memory/memory_store.hpp"

#include "memory/redaction.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::memory {

namespace {

// The NOCASE comparison lets the scope index serve the read; a folder adds the exact one.
std::string scope_condition(MemoryScope scope) {
  std::string condition = "scope = ?1 AND scope_id = ?2 COLLATE NOCASE";
  if (scope == MemoryScope::Workspace) condition += " AND scope_id = ?2";
  return condition;
}

Result<std::vector<MemoryEntry>> read_entries(db::Statement& statement) {
  std::vector<MemoryEntry> entries;
  for (;;) {
    auto row = statement.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return entries;
    auto entry = read_entry_row(statement);
    if (!entry) return fail(std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
}

CommandError not_found(std::int64_t id) { return CommandError::not_found("memory entry " + std::to_string(id)); }

}  // namespace

Result<MemorySaved> memory_insert(db::Connection& connection, MemoryScope scope, std::string_view scope_id,
                                  MemoryKind kind, std::string_view source, std::string_view text) {
  auto clean = memory_clean_text(text);
  if (!clean) return fail(std::move(clean.error()));
  if (is_blank(scope_id)) {
    return fail(CommandError::invalid_input("a memory entry needs the folder, teammate or mission it belongs to"));
  }
  auto count = connection.prepare("SELECT COUNT(*) FROM memory_entries WHERE " + scope_condition(scope));
  if (!count) return fail(std::move(count.error()));
  count->bind(1, scope_name(scope)).bind(2, scope_id);
  auto counted = count->step();
  if (!counted) return fail(std::move(counted.error()));
  if (count->column_int(0) >= kMemoryScopeMaxEntries) {
    return fail(CommandError::conflict("this memory already holds " + std::to_string(kMemoryScopeMaxEntries) +
                                       " entries; delete some first"));
  }
  auto insert = connection.prepare(
      "INSERT INTO memory_entries (scope, scope_id, kind, source, text, disabled, created_ms, updated_ms) "
      "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?6)");
  if (!insert) return fail(std::move(insert.error()));
  auto inserted = insert->bind(1, scope_name(scope))
                      .bind(2, scope_id)
                      .bind(3, kind_name(kind))
                      .bind(4, source)
                      .bind(5, clean->text)
                      .bind(6, now_ms())
                      .run();
  if (!inserted) return fail(std::move(inserted.error()));
  auto entry = memory_by_id(connection, connection.last_insert_rowid());
  if (!entry) return fail(std::move(entry.error()));
  return MemorySaved{std::move(*entry), std::move(clean->redacted)};
}

Result<MemoryEntry> memory_by_id(db::Connection& connection, std::int64_t id) {
  auto statement =
      connection.prepare("SELECT " + std::string(kEntryColumns) + " FROM memory_entries WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(not_found(id));
  return read_entry_row(*statement);
}

Result<std::vector<MemoryEntry>> memory_entries_of_scope(db::Connection& connection, MemoryScope scope,
                                                         std::string_view scope_id) {
  auto statement = connection.prepare("SELECT " + std::string(kEntryColumns) + " FROM memory_entries WHERE " +
                                      scope_condition(scope) + " ORDER BY id");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, scope_name(scope)).bind(2, scope_id);
  return read_entries(*statement);
}

Result<std::vector<MemoryEntry>> memory_entries_of_teammates(db::Connection& connection) {
  auto statement = connection.prepare("SELECT " + std::string(kEntryColumns) +
                                      " FROM memory_entries WHERE scope = ?1 ORDER BY id");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, scope_name(MemoryScope::Agent));
  return read_entries(*statement);
}

Result<MemorySaved> memory_update(db::Connection& connection, std::int64_t id, MemoryKind kind, std::string_view text) {
  auto clean = memory_clean_text(text);
  if (!clean) return fail(std::move(clean.error()));
  auto statement = connection.prepare("UPDATE memory_entries SET kind = ?2, text = ?3, updated_ms = ?4 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  auto ran = statement->bind(1, id).bind(2, kind_name(kind)).bind(3, clean->text).bind(4, now_ms()).run();
  if (!ran) return fail(std::move(ran.error()));
  if (connection.changes() == 0) return fail(not_found(id));
  auto entry = memory_by_id(connection, id);
  if (!entry) return fail(std::move(entry.error()));
  return MemorySaved{std::move(*entry), std::move(clean->redacted)};
}

Status memory_set_disabled(db::Connection& connection, std::int64_t id, bool disabled) {
  auto statement = connection.prepare("UPDATE memory_entries SET disabled = ?2, updated_ms = ?3 WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  auto ran = statement->bind(1, id).bind(2, disabled ? 1 : 0).bind(3, now_ms()).run();
  if (!ran) return ran;
  if (connection.changes() == 0) return fail(not_found(id));
  return {};
}

Status memory_delete(db::Connection& connection, std::int64_t id) {
  auto statement = connection.prepare("DELETE FROM memory_entries WHERE id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, id).run();
}

Status memory_delete_of_teammate(db::Connection& connection, std::int64_t profile_id) {
  auto statement = connection.prepare("DELETE FROM memory_entries WHERE scope = 'agent' AND scope_id = ?1");
  if (!statement) return fail(std::move(statement.error()));
  return statement->bind(1, std::to_string(profile_id)).run();
}

}  // namespace zuvo::memory
