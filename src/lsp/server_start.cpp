/*
 * Checks a request to start a language server, starts it and records the start in the audit log.
 * Trust is settled before the program search, so `node_modules_bin` is only ever looked up for a
 * trusted folder.
 */
#include "lsp/server_start.hpp"

#include "common/try.hpp"
#include "db/audit_log.hpp"
#include "lsp/discovery.hpp"
#include "workspace/paths.hpp"
#include "workspace/trust.hpp"

namespace zuvo::lsp {

void to_json(nlohmann::ordered_json& out, const StartedServer& started) {
  out = nlohmann::ordered_json::object();
  out["session"] = started.session;
  out["command"] = workspace::path_text(started.command);
}

Result<StartedServer> lsp_start(const LspStartContext& context, std::string_view server_id, std::string_view root,
                                Channel channel) {
  auto roots = TRY(context.workspace.require_roots());
  const auto* entry = catalogue_entry(server_id);
  if (!entry) return fail(CommandError::invalid_input("unknown language server: " + std::string(server_id)));
  auto folder = TRY(workspace::resolve_in_workspace(roots, root));
  std::error_code error;
  // With `error` passed, a path that cannot be examined counts as no folder instead of throwing.
  if (!std::filesystem::is_directory(folder, error)) {
    return fail(CommandError::invalid_input("language server root must be a folder"));
  }
  std::optional<std::filesystem::path> node_modules_bin;
  {
    // The block ends the database lock before the process is started and before `audit_log_write`
    // is given the same database.
    auto connection = context.database.lock();
    auto trust = workspace::workspace_trust_resolve(*connection, folder);
    // A folder without any decision is treated like a restricted one.
    if (!trust || *trust != workspace::WorkspaceTrust::Trusted) {
      return fail(CommandError::conflict(std::string(kRestrictedText)));
    }
    node_modules_bin = trusted_node_modules_bin(*connection, folder);
  }
  auto server = lsp_find_server(*entry, node_modules_bin);
  auto session = TRY(lsp_spawn(context.registry, context.last_id, server, folder, std::move(channel)));
  // `command` is set by now: `lsp_spawn` fails without it, and `TRY` has then already returned.
  auto command = workspace::path_text(*server.command);
  audit_log_write(context.database, "lsp.start", command, server.id);
  return StartedServer{session, *server.command};
}

}  // namespace zuvo::lsp
