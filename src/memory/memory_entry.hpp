// One fact of the memory: its scope (a workspace folder, a teammate or a mission), its kind, who
// wrote it and its redacted text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::memory {

// In this order: the preamble sorts by it.
enum class MemoryScope { Workspace, Agent, Mission };
// In this order: the preamble sorts and titles its sections by it.
enum class MemoryKind { Verified, Note, Guess };

std::string_view scope_name(MemoryScope scope);
std::optional<MemoryScope> scope_from_name(std::string_view name);
std::string_view kind_name(MemoryKind kind);
std::optional<MemoryKind> kind_from_name(std::string_view name);

struct MemoryEntry {
  std::int64_t id = 0;
  MemoryScope scope = MemoryScope::Workspace;
  std::string scope_id;
  MemoryKind kind = MemoryKind::Note;
  std::string source;  // "user", or "vantor" for the mission engine
  std::string text;
  bool disabled = false;
  std::int64_t created_ms = 0;
  std::int64_t updated_ms = 0;
};

// Replacements made by the redaction, by label; ordered by the label's bytes.
using RedactionCounts = std::map<std::string, std::uint32_t>;

// What adding or changing an entry answers.
struct MemorySaved {
  MemoryEntry entry;
  RedactionCounts redacted;
};

// {id, scope, scopeId, kind, source, text, disabled, createdMs, updatedMs}.
void to_json(nlohmann::ordered_json& out, const MemoryEntry& entry);
// {entry, redacted}; redacted is {} when nothing was replaced.
void to_json(nlohmann::ordered_json& out, const MemorySaved& saved);

// The columns every entry read selects, in the row reader's order.
inline constexpr std::string_view kEntryColumns =
    "id, scope, scope_id, kind, source, text, disabled, created_ms, updated_ms";

// One row selected with kEntryColumns. A scope or kind word outside the lists is a Db failure.
Result<MemoryEntry> read_entry_row(const db::Statement& row);

}  // namespace zuvo::memory
