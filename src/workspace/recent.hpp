// Recent projects: one row per workspace opened, keyed by its primary root's text, the 30 newest
// unpinned rows kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sqlite.hpp"

namespace zuvo::workspace {

struct RecentProject {
  std::string path;
  std::string name;
  std::int64_t last_opened_ms = 0;
  bool pinned = false;
};

void to_json(nlohmann::ordered_json& out, const RecentProject& project);

inline constexpr int kRecentUnpinnedKept = 30;

// Upserts the row (keeping its pin) and trims the unpinned rows beyond the newest 30. The caller
// holds the database lock.
Status recent_record(db::Connection& connection, const std::string& path, const std::string& name,
                     std::int64_t opened_ms);
// Pinned first, then newest first.
Result<std::vector<RecentProject>> recent_list(db::Connection& connection);
Status recent_pin(db::Connection& connection, const std::string& path, bool pinned);
Status recent_remove(db::Connection& connection, const std::string& path);

}  // namespace zuvo::workspace
