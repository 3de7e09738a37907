#include "tools/tool_manager.hpp"

#include "common/json_optional.hpp"

namespace zuvo::tools {

std::string_view status_word(ServerStatus status) {
  switch (status) {
    case ServerStatus::Stopped:
      return "stopped";
    case ServerStatus::Starting:
      return "starting";
    case ServerStatus::Running:
      return "running";
    case ServerStatus::Failed:
      return "failed";
  }
  return "stopped";
}

void to_json(nlohmann::ordered_json& out, const ServerView& view) {
  const auto& record = view.record;
  out = nlohmann::ordered_json::object();
  out["id"] = record.id;
  out["name"] = record.name;
  out["transport"] = record.transport;
  out["command"] = or_null(record.command);
  out["args"] = record.args;
  out["cwd"] = or_null(record.cwd);
  out["url"] = or_null(record.url);
  out["envNames"] = record.env_names;
  out["headerNames"] = record.header_names;
  out["enabled"] = record.enabled;
  out["timeoutMs"] = record.timeout_ms;
  out["createdMs"] = record.created_ms;
  out["updatedMs"] = record.updated_ms;
  out["status"] = status_word(view.status);
  out["error"] = or_null(view.error);
  out["info"] = or_null(view.info);
  out["toolCount"] = view.tool_count;
  out["pid"] = or_null(view.pid);
  out["startedMs"] = or_null(view.started_ms);
}

void ToolManager::set_sink(EventSink sink) {
  std::unique_lock lock(events_mutex_);
  events_ = std::move(sink);
}

void ToolManager::emit(std::string_view event, const nlohmann::json& payload) const {
  std::shared_lock lock(events_mutex_);
  if (events_ && *events_) (*events_)(event, payload);
}

void ToolManager::server_changed_emit(const std::string& id) const { emit("mcp-changed", {{"server", id}}); }

void ToolManager::log_append(const std::string& id, std::string line) {
  std::lock_guard lock(servers_mutex);
  auto& log = servers[id].log;
  if (log.size() >= kServerLogMax) log.pop_front();
  log.push_back(std::move(line));
}

ServerView ToolManager::view(const ServerRecord& record) {
  ServerView view{.record = record};
  std::lock_guard lock(servers_mutex);
  auto found = servers.find(record.id);
  if (found == servers.end()) return view;
  const auto& entry = found->second;
  view.status = entry.status.value_or(ServerStatus::Stopped);
  view.error = entry.error;
  view.info = entry.info;
  view.tool_count = entry.tools.size();
  view.started_ms = entry.started_ms;
  if (entry.client) view.pid = entry.client->transport().pid();
  return view;
}

std::vector<std::string> ToolManager::log_of(const std::string& id) {
  std::lock_guard lock(servers_mutex);
  auto found = servers.find(id);
  if (found == servers.end()) return {};
  return {found->second.log.begin(), found->second.log.end()};
}

std::vector<std::string> ToolManager::server_ids() {
  std::lock_guard lock(servers_mutex);
  std::vector<std::string> ids;
  for (const auto& [id, entry] : servers) ids.push_back(id);
  return ids;
}

}  // namespace zuvo::tools
