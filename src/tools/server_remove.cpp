/*
 * Removes a server in an order that leaves each step what it needs: the record is read first, as
 * it holds the names of the secrets, and the server is stopped before its secrets, row and rules
 * go. The database lock is released while the server is stopped and its secrets are deleted.
 */
#include "tools/server_remove.hpp"

#include "db/audit_log.hpp"
#include "db/credentials.hpp"
#include "tools/lifecycle.hpp"
#include "tools/tool_rules.hpp"

namespace zuvo::tools {

Status server_remove(const ToolManagerPtr& manager, db::Database& database, const std::string& id) {
  ServerRecord record;
  {
    auto connection = database.lock();
    auto found = server_get(*connection, id);
    if (!found) return fail(found.error());
    record = std::move(*found);
  }
  server_stop(manager, id);
  // These names must match what secret_name builds in server_save.cpp.
  for (const auto& name : record.env_names) (void)credential_delete("mcp/" + id + "/env/" + name);
  for (const auto& name : record.header_names) (void)credential_delete("mcp/" + id + "/header/" + name);
  {
    auto connection = database.lock();
    auto deleted = server_delete(*connection, id);
    manager->records.forget_record(id);
    if (!deleted) return deleted;
    deleted = rules_delete_for_server(*connection, id);
    manager->records.forget_rules();
    if (!deleted) return deleted;
    (void)audit_log_insert(*connection, "user", "mcp.server.remove", id, std::nullopt);
  }
  std::optional<ServerRuntime> forgotten;
  {
    std::lock_guard lock(manager->servers_mutex);
    auto found = manager->servers.find(id);
    if (found != manager->servers.end()) {
      forgotten = std::move(found->second);
      manager->servers.erase(found);
    }
  }
  // Moved out under servers_mutex and destroyed here, so the runtime's destructor runs with that
  // mutex free and before the change is announced.
  forgotten.reset();
  manager->server_changed_emit(id);
  return {};
}

}  // namespace zuvo::tools
