// A migrated database for the memory tests and a quick way to put entries in it.
#pragma once

#include <gtest/gtest.h>

#include "memory/memory_store.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::memory::testing {

struct MemoryDb {
  zuvo::testing::WorkspaceApp app;
  db::Database& database() { return *app.state->db; }

  std::int64_t add(MemoryScope scope, const std::string& scope_id, MemoryKind kind, const std::string& text,
                   bool disabled = false) {
    auto locked = database().lock();
    auto saved = memory_insert(*locked, scope, scope_id, kind, "user", text);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().detail());
    if (!saved) return 0;
    if (disabled) {
      EXPECT_TRUE(memory_set_disabled(*locked, saved->entry.id, true));
    }
    return saved->entry.id;
  }

  std::int64_t count(const std::string& where = "1") {
    auto locked = database().lock();
    return zuvo::testing::query_int(*locked, "SELECT COUNT(*) FROM memory_entries WHERE " + where);
  }
};

}  // namespace zuvo::memory::testing
