/*
 * Builds a list of folders and tries each catalogue entry's programs against it. The workspace's
 * trust is settled once, before the loop over the entries, and decides whether a project folder
 * joins the search at all. An entry whose program is not found is still returned, without a
 * command, so the list has one record per catalogue entry.
 */
#include "lsp/discovery.hpp"

#include <cstdlib>
#include <string>

#include "platform/program_lookup.hpp"
#include "workspace/paths.hpp"
#include "workspace/trust.hpp"

namespace zuvo::lsp {

namespace {

void append_listed(std::vector<std::filesystem::path>& folders, const char* variable) {
  const char* list = std::getenv(variable);
  // An unset variable adds nothing and is no error.
  if (!list) return;
  for (auto& folder : platform::path_folders(list)) {
    if (folder.is_absolute()) folders.push_back(std::move(folder));
  }
}

}  // namespace

std::vector<std::filesystem::path> server_search_folders(const std::optional<std::filesystem::path>& node_modules_bin) {
  std::vector<std::filesystem::path> folders;
  // Placed first, so a project's own server is preferred to one of the same name found through the
  // variables.
  if (node_modules_bin) folders.push_back(*node_modules_bin);
  append_listed(folders, "ZUVO_LSP_PATH");
  append_listed(folders, "PATH");
  return folders;
}

LspServer lsp_find_server(const CatalogueEntry& entry, const std::optional<std::filesystem::path>& node_modules_bin) {
  LspServer server{.id = std::string(entry.id),
                   .name = std::string(entry.name),
                   .languages = {entry.languages.begin(), entry.languages.end()},
                   .command = std::nullopt,
                   .args = {},
                   .install_hint = std::string(entry.install_hint)};
  auto folders = server_search_folders(entry.search_node_modules ? node_modules_bin : std::nullopt);
  // Programs form the outer loop, folders the inner one: pyright-langserver in the last folder
  // still beats pylsp in the first.
  for (const auto& candidate : entry.candidates) {
    if (auto found = platform::find_program_in(candidate.program, folders)) {
      server.command = std::move(*found);
      server.args.assign(candidate.args.begin(), candidate.args.end());
      break;
    }
  }
  return server;
}

std::optional<std::filesystem::path> trusted_node_modules_bin(db::Connection& connection,
                                                              const std::filesystem::path& root) {
  std::error_code error;
  // Resolves links and fails when the path does not exist, so the inside check and the trust
  // lookup below work on the real location. A .bin that links out of the project is refused.
  auto bin = std::filesystem::canonical(root / "node_modules" / ".bin", error);
  if (error || !std::filesystem::is_directory(bin, error) || !workspace::path_is_inside(bin, root)) {
    return std::nullopt;
  }
  auto trust = workspace::workspace_trust_resolve(connection, bin);
  if (!trust || *trust != workspace::WorkspaceTrust::Trusted) return std::nullopt;
  return bin;
}

std::vector<LspServer> lsp_servers(const workspace::WorkspaceState& workspace, db::Database& database) {
  std::optional<std::filesystem::path> node_modules_bin;
  auto roots = workspace.roots();
  // Asked before the connection is locked below, because workspace_trust is given the database
  // itself, not a locked connection. Without a root or without trust the folder stays unset and
  // the search uses the variables alone.
  if (roots && !roots->empty() && workspace::workspace_trust(workspace, database) == workspace::WorkspaceTrust::Trusted) {
    auto connection = database.lock();
    node_modules_bin = trusted_node_modules_bin(*connection, roots->front());
  }
  std::vector<LspServer> servers;
  for (const auto& entry : catalogue()) servers.push_back(lsp_find_server(entry, node_modules_bin));
  return servers;
}

}  // namespace zuvo::lsp
