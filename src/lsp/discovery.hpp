// Finding the programs of the catalogue on this machine: a project's own node_modules/.bin when
// its folder is trusted, then ZUVO_LSP_PATH, then PATH. Nothing is installed and nothing cached.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "db/sqlite.hpp"
#include "lsp/catalogue.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::lsp {

// The folders searched, in order: `node_modules_bin` when given, then those of ZUVO_LSP_PATH and of
// PATH (split at ":"), read afresh. A relative entry would name a folder of wherever this program
// happens to run, so it is left out.
std::vector<std::filesystem::path> server_search_folders(const std::optional<std::filesystem::path>& node_modules_bin);

// Each candidate in turn over every folder: the first executable regular file of its name wins.
// `node_modules_bin` is searched only for an entry that installs through npm.
LspServer lsp_find_server(const CatalogueEntry& entry, const std::optional<std::filesystem::path>& node_modules_bin);

// `root`'s node_modules/.bin when it is a folder inside `root` (links followed) whose own trust,
// as the user decided it for that folder or its nearest decided ancestor, is trusted; the caller
// holds the database lock.
std::optional<std::filesystem::path> trusted_node_modules_bin(db::Connection& connection,
                                                              const std::filesystem::path& root);

// Every catalogue entry with its program; a project's node_modules/.bin counts only when the whole
// workspace is trusted, and then that of the first root.
std::vector<LspServer> lsp_servers(const workspace::WorkspaceState& workspace, db::Database& database);

}  // namespace zuvo::lsp
