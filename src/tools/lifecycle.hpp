// Starting and stopping tool servers, and keeping each runtime entry in line with its connection.
// A generation counter settles every race: only work that carries the entry's current generation
// changes its status, client, info, tools or error.
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "tools/tool_manager.hpp"

namespace zuvo::tools {

// The server's view after the attempt; a start that failed answers Conflict with its text.
Result<ServerView> server_start(const ToolManagerPtr& manager, db::Database& database, const std::string& id,
                                const std::optional<std::string>& default_folder);
// The same for a record the caller has just read, as a tool call has: a running server costs no
// second read.
Result<ServerView> server_start(const ToolManagerPtr& manager, db::Database& database, ServerRecord record,
                                const std::optional<std::string>& default_folder);
// Never fails; a server without a runtime entry is left alone.
void server_stop(const ToolManagerPtr& manager, const std::string& id);
// Every server with a runtime entry stopped, for the program's exit.
void servers_stop_all(const ToolManagerPtr& manager);

// The program a stdio server's command names: a path must name a file, a bare name is looked up
// on PATH.
Result<std::string> command_resolve(std::string_view command);

}  // namespace zuvo::tools
