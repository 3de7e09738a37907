/*
 * Converts memory entries between their database rows, their JSON form and the words both use for
 * scope and kind. Rows are checked strictly: a NULL or an unknown word gives an error that names
 * the problem, never an entry with a default in its place. The same two name tables serve reading
 * and writing, so a word written here can be read back.
 */
#include "memory/memory_entry.hpp"

#include <array>

#include "common/text.hpp"

namespace zuvo::memory {

namespace {

// The position is the enum's numeric value in both tables, so reordering a table or its enum alone
// would change the meaning of stored words.
constexpr std::array<std::string_view, 3> kScopeNames = {"workspace", "agent", "mission"};
constexpr std::array<std::string_view, 3> kKindNames = {"verified", "note", "guess"};

template <typename E>
std::optional<E> from_name(const std::array<std::string_view, 3>& names, std::string_view name) {
  // The match is exact, case included: "note" gives index 1 and "Note" gives nothing.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

// Indexes without a check, so the value must be one of the three that have a name; the same holds
// for kind_name.
std::string_view scope_name(MemoryScope scope) { return kScopeNames[static_cast<std::size_t>(scope)]; }
std::optional<MemoryScope> scope_from_name(std::string_view name) { return from_name<MemoryScope>(kScopeNames, name); }
std::string_view kind_name(MemoryKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }
std::optional<MemoryKind> kind_from_name(std::string_view name) { return from_name<MemoryKind>(kKindNames, name); }

void to_json(nlohmann::ordered_json& out, const MemoryEntry& entry) {
  out = nlohmann::ordered_json::object();
  out["id"] = entry.id;
  out["scope"] = scope_name(entry.scope);
  out["scopeId"] = entry.scope_id;
  out["kind"] = kind_name(entry.kind);
  out["source"] = entry.source;
  out["text"] = entry.text;
  out["disabled"] = entry.disabled;
  out["createdMs"] = entry.created_ms;
  out["updatedMs"] = entry.updated_ms;
}

void to_json(nlohmann::ordered_json& out, const MemorySaved& saved) {
  out = nlohmann::ordered_json::object();
  out["entry"] = saved.entry;
  // Created as an object up front, so that an entry with nothing redacted shows {} and not null.
  auto& redacted = out["redacted"] = nlohmann::ordered_json::object();
  for (const auto& [label, count] : saved.redacted) redacted[label] = count;
}

Result<MemoryEntry> read_entry_row(const db::Statement& row) {
  // Columns are read by position, so the query must select these nine in the order used below: id,
  // scope, scope id, kind, source, text, disabled, created, updated.
  for (int column = 0; column <= 8; ++column) {
    if (row.is_null(column)) return fail(CommandError::db({0, "unexpected NULL in a memory entry's row"}));
  }
  auto scope_word = row.column_text(1);
  auto scope = scope_from_name(scope_word);
  if (!scope) return fail(CommandError::db({0, "not a memory scope: " + quoted_text(scope_word)}));
  auto kind_word = row.column_text(3);
  auto kind = kind_from_name(kind_word);
  if (!kind) return fail(CommandError::db({0, "not a kind of memory entry: " + quoted_text(kind_word)}));
  MemoryEntry entry;
  entry.id = row.column_int(0);
  entry.scope = *scope;
  entry.scope_id = row.column_text(2);
  entry.kind = *kind;
  entry.source = row.column_text(4);
  entry.text = row.column_text(5);
  // Any number other than 0 counts as disabled.
  entry.disabled = row.column_int(6) != 0;
  entry.created_ms = row.column_int(7);
  entry.updated_ms = row.column_int(8);
  return entry;
}

}  // namespace zuvo::memory
