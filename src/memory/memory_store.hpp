// The store of memory entries over the table memory_entries. Every call takes the connection
// whose lock the caller holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "memory/memory_entry.hpp"

namespace zuvo::memory {

inline constexpr std::int64_t kMemoryScopeMaxEntries = 200;

// Checks the text and the scope id, counts the scope against its limit and stores an enabled
// entry. A failure stores nothing.
Result<MemorySaved> memory_insert(db::Connection& connection, MemoryScope scope, std::string_view scope_id,
                                  MemoryKind kind, std::string_view source, std::string_view text);

// NotFound "memory entry {id}".
Result<MemoryEntry> memory_by_id(db::Connection& connection, std::int64_t id);

// One scope's entries, disabled ones too, by id. A folder's id is compared byte for byte (two
// folders on Linux may differ only in letter case); teammate and mission ids without regard to
// ASCII case.
Result<std::vector<MemoryEntry>> memory_entries_of_scope(db::Connection& connection, MemoryScope scope,
                                                         std::string_view scope_id);

// Every teammate's entries, by id.
Result<std::vector<MemoryEntry>> memory_entries_of_teammates(db::Connection& connection);

// Replaces the kind and text after the text rule; NotFound "memory entry {id}".
Result<MemorySaved> memory_update(db::Connection& connection, std::int64_t id, MemoryKind kind, std::string_view text);

// NotFound "memory entry {id}". Setting the value it already has still moves updated_ms.
Status memory_set_disabled(db::Connection& connection, std::int64_t id, bool disabled);

// Deleting an unknown id deletes nothing and succeeds.
Status memory_delete(db::Connection& connection, std::int64_t id);

// A teammate's entries, when the teammate goes.
Status memory_delete_of_teammate(db::Connection& connection, std::int64_t profile_id);

}  // namespace zuvo::memory
