// Removing a configured server for good: stopped, its secret values, row and rules deleted, its
// runtime entry forgotten.
#pragma once

#include <string>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "tools/tool_manager.hpp"

namespace zuvo::tools {

Status server_remove(const ToolManagerPtr& manager, db::Database& database, const std::string& id);

}  // namespace zuvo::tools
