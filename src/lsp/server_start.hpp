// Starting a language server for a folder of the open workspace, in that folder, only when the
// folder is trusted.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/sqlite.hpp"
#include "lsp/registry.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::lsp {

struct LspStartContext {
  const workspace::WorkspaceState& workspace;
  db::Database& database;
  std::shared_ptr<LspRegistry> registry;
  std::atomic<std::uint32_t>& last_id;
};

struct StartedServer {
  std::uint32_t session = 0;
  std::filesystem::path command;  // the program found, as the catalogue search named it
};

// {session, command}.
void to_json(nlohmann::ordered_json& out, const StartedServer& started);

inline constexpr std::string_view kRestrictedText =
    "This folder is in Restricted Mode, so language servers do not start. Trust the folder to start them "
    "(Workspace: Manage Trust).";

// In order: NoWorkspace; InvalidInput "unknown language server: <id>"; the path rule's errors for
// `root`; InvalidInput "language server root must be a folder"; Conflict (Restricted Mode) unless
// the folder itself resolves to trusted, since a folder the user restricted inside a trusted root
// keeps its own decision; then the search and the start. Audited as "lsp.start".
Result<StartedServer> lsp_start(const LspStartContext& context, std::string_view server_id, std::string_view root,
                                Channel channel);

}  // namespace zuvo::lsp
