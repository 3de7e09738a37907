#include "tools/lifecycle.hpp"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/unicode_text.hpp"
#include "db/credentials.hpp"
#include "platform/named_thread.hpp"
#include "platform/program_lookup.hpp"
#include "tools/http_transport.hpp"
#include "tools/mcp_wire.hpp"
#include "tools/stdio_transport.hpp"

namespace zuvo::tools {

namespace {

constexpr auto kStatusPoll = std::chrono::milliseconds(50);
constexpr auto kExitWait = std::chrono::seconds(5);

// What a connection's events do to its server's entry; it holds the manager weakly.
struct EventBinding {
  std::string id;
  std::weak_ptr<ToolManager> manager;
  std::uint64_t generation = 0;
};

// A rule pattern has no escape, so a remembered rule for a tool named with "*" would cover other
// tools too: such tools are left out, each with a log line.
std::vector<McpTool> tools_without_stars(ToolManager& manager, const std::string& id, std::vector<McpTool> tools) {
  std::erase_if(tools, [&](const McpTool& tool) {
    if (tool.name.find('*') == std::string::npos) return false;
    manager.log_append(id, "[zuvo] the tool " + tool.name + " is left out: rules cannot name a tool whose name holds *");
    return true;
  });
  return tools;
}

void tools_relist(const ToolManagerPtr& manager, const std::string& id, std::uint64_t generation) {
  std::shared_ptr<McpClient> client;
  {
    std::lock_guard lock(manager->servers_mutex);
    auto found = manager->servers.find(id);
    if (found == manager->servers.end() || found->second.generation != generation || !found->second.client) return;
    client = found->second.client;
  }
  auto listed = mcp_tools_list(*client, manager->times.handshake);
  if (listed) {
    *listed = tools_without_stars(*manager, id, std::move(*listed));
    auto count = listed->size();
    {
      std::lock_guard lock(manager->servers_mutex);
      auto found = manager->servers.find(id);
      if (found != manager->servers.end() && found->second.generation == generation) {
        found->second.tools = std::move(*listed);
      }
    }
    manager->log_append(id, "[zuvo] the tool list changed: " + std::to_string(count) + " tools");
  } else {
    manager->log_append(id, "[zuvo] could not list the changed tools: " + listed.error().display());
  }
  manager->server_changed_emit(id);
}

void server_event_handle(const EventBinding& binding, ClientEvent event) {
  auto manager = binding.manager.lock();
  if (!manager) return;
  if (auto* line = std::get_if<ClientLogLine>(&event)) {
    manager->log_append(binding.id, std::move(line->text));
    manager->emit("mcp-changed", {{"server", binding.id}, {"log", true}});
    return;
  }
  if (std::holds_alternative<ClientToolsChanged>(event)) {
    (void)platform::start_named_thread("zuvo-mcp-relist", [manager, id = binding.id, generation = binding.generation] {
      tools_relist(manager, id, generation);
    });
    return;
  }
  const auto& reason = std::get<ClientEnded>(event).reason;
  std::shared_ptr<McpClient> dropped;
  {
    std::lock_guard lock(manager->servers_mutex);
    auto found = manager->servers.find(binding.id);
    if (found == manager->servers.end() || found->second.generation != binding.generation ||
        found->second.status == ServerStatus::Starting) {
      return;
    }
    auto& entry = found->second;
    if (reason == "stopped") {
      entry.status = ServerStatus::Stopped;
      entry.error.reset();
    } else {
      entry.status = ServerStatus::Failed;
      entry.error = reason;
    }
    // Dropped outside the lock: the last handle closes the transport.
    dropped = std::move(entry.client);
    entry.tools.clear();
  }
  manager->log_append(binding.id, "[zuvo] " + reason);
  manager->server_changed_emit(binding.id);
}

std::string working_folder(const ServerRecord& record, const std::optional<std::string>& default_folder) {
  if (record.cwd) return *record.cwd;
  if (default_folder) return *default_folder;
  for (const char* name : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::error_code ignored;
    if (std::filesystem::is_directory(value, ignored)) return value;
    break;
  }
  std::error_code ignored;
  auto temp = std::filesystem::temp_directory_path(ignored);
  return ignored ? std::string("/tmp") : temp.string();
}

// The transport of a new start, attached to its client.
Result<std::shared_ptr<McpClient>> connect(const ServerRecord& record, const std::optional<std::string>& default_folder,
                                           ClientSink sink) {
  auto client = std::make_shared<McpClient>(std::move(sink));
  if (record.transport == "stdio") {
    auto program = command_resolve(record.command.value_or(""));
    if (!program) return fail(program.error());
    auto folder = working_folder(record, default_folder);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
      return fail(CommandError::not_found("the server's folder " + folder + " does not exist"));
    }
    StdioLaunch launch{.command = record.command.value_or(""), .program = *program, .args = record.args, .cwd = folder};
    for (const auto& name : record.env_names) {
      auto value = credential_read("mcp/" + record.id + "/env/" + name);
      if (!value) return fail(value.error());
      if (!*value) {
        return fail(CommandError::conflict("No value is stored for " + name + ". Edit the server and enter it again."));
      }
      launch.env.emplace_back(name, std::move(**value));
    }
    auto transport = stdio_spawn(launch, client->transport_sink());
    if (!transport) return fail(transport.error());
    client->attach(std::move(*transport));
    return client;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& name : record.header_names) {
    auto value = credential_read("mcp/" + record.id + "/header/" + name);
    if (!value) return fail(value.error());
    if (!*value) {
      return fail(CommandError::conflict("No value is stored for the header " + name +
                                         ". Edit the server and enter it again."));
    }
    headers.emplace_back(name, std::move(**value));
  }
  auto transport = http_connect(record.url.value_or(""), std::move(headers), client->transport_sink());
  if (!transport) return fail(transport.error());
  client->attach(std::move(*transport));
  return client;
}

Result<ServerRecord> record_read(db::Database& database, const std::string& id) {
  auto connection = database.lock();
  return server_get(*connection, id);
}

Result<ServerView> wait_for_other_start(const ToolManagerPtr& manager, db::Database& database, const std::string& id) {
  auto deadline = std::chrono::steady_clock::now() + manager->times.start_wait;
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) return fail(CommandError::conflict("the server is still starting"));
    {
      std::lock_guard lock(manager->servers_mutex);
      auto found = manager->servers.find(id);
      if (found == manager->servers.end() || found->second.status != ServerStatus::Starting) break;
    }
    std::this_thread::sleep_for(kStatusPoll);
  }
  auto record = record_read(database, id);
  if (!record) return fail(record.error());
  auto view = manager->view(*record);
  if (view.status == ServerStatus::Running) return view;
  return fail(CommandError::conflict(view.error.value_or("the server did not start")));
}

}  // namespace

Result<std::string> command_resolve(std::string_view command) {
  auto text = trimmed_text(command);
  if (text.empty()) return fail(CommandError::invalid_input("the server needs a command"));
  if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(text, ignored)) return text;
    return fail(CommandError::not_found(text + " does not exist"));
  }
  auto found = platform::find_on_path(text);
  if (!found) return fail(CommandError::not_found(text + " was not found on PATH"));
  return found->string();
}

Result<ServerView> server_start(const ToolManagerPtr& manager, db::Database& database, const std::string& id,
                                const std::optional<std::string>& default_folder) {
  auto record = record_read(database, id);
  if (!record) return fail(record.error());
  return server_start(manager, database, std::move(*record), default_folder);
}

Result<ServerView> server_start(const ToolManagerPtr& manager, db::Database& database, ServerRecord record,
                                const std::optional<std::string>& default_folder) {
  const std::string id = record.id;
  if (!record.enabled) return fail(CommandError::conflict(record.name + " is disabled. Enable it first."));

  std::uint64_t generation = 0;
  std::shared_ptr<McpClient> old_client;
  {
    std::unique_lock lock(manager->servers_mutex);
    auto& entry = manager->servers[id];
    if (entry.status == ServerStatus::Starting) {
      lock.unlock();
      return wait_for_other_start(manager, database, id);
    }
    if (entry.status == ServerStatus::Running && entry.client && !entry.client->closed_reason()) {
      lock.unlock();
      return manager->view(record);
    }
    generation = ++entry.generation;
    entry.status = ServerStatus::Starting;
    entry.error.reset();
    entry.info.reset();
    old_client = std::move(entry.client);
    entry.tools.clear();
  }
  old_client.reset();
  manager->server_changed_emit(id);

  std::string start_text;
  if (record.transport == "stdio") {
    start_text = record.command.value_or("") + " ";
    for (const auto& arg : record.args) start_text += arg + " ";
    start_text = trimmed_text(start_text);
  } else {
    start_text = record.url.value_or("");
  }
  manager->log_append(id, "[zuvo] starting " + start_text);

  EventBinding binding{id, manager, generation};
  // This start's own handle of the new client goes at the end of this block, before the answer.
  {
  auto outcome = [&]() -> Result<std::pair<std::shared_ptr<McpClient>, std::vector<McpTool>>> {
    auto client = connect(record, default_folder, [binding](ClientEvent event) { server_event_handle(binding, std::move(event)); });
    if (!client) return fail(client.error());
    auto info = mcp_initialize(**client, manager->times.handshake);
    if (!info) {
      (*client)->transport().close();
      return fail(call_error(record.name, info.error()));
    }
    std::vector<McpTool> tools;
    if (info->has_tools) {
      auto listed = mcp_tools_list(**client, manager->times.handshake);
      if (!listed) {
        (*client)->transport().close();
        return fail(call_error(record.name, listed.error()));
      }
      tools = tools_without_stars(*manager, id, std::move(*listed));
    }
    return std::pair{std::move(*client), std::move(tools)};
  }();

  if (outcome) {
    auto info = *outcome->first->info();
    std::shared_ptr<McpClient> overtaken;
    {
      std::lock_guard lock(manager->servers_mutex);
      auto& entry = manager->servers[id];
      if (entry.generation == generation) {
        entry.status = ServerStatus::Running;
        entry.client = outcome->first;
        entry.info = info;
        entry.tools = std::move(outcome->second);
        entry.started_ms = static_cast<std::uint64_t>(now_ms());
      } else {
        overtaken = outcome->first;
      }
    }
    manager->log_append(id, "[zuvo] connected: " + info.name + " " + info.version.value_or("") + " (MCP " +
                                info.protocol_version + ")");
    if (overtaken) overtaken->transport().close();
  } else {
    auto text = outcome.error().message();
    {
      std::lock_guard lock(manager->servers_mutex);
      auto& entry = manager->servers[id];
      if (entry.generation == generation) {
        entry.status = ServerStatus::Failed;
        entry.error = text;
        entry.client.reset();
      }
    }
    manager->log_append(id, "[zuvo] could not start: " + text);
  }
  }

  manager->server_changed_emit(id);
  ServerView view;
  {
    auto connection = database.lock();
    auto again = server_get(*connection, id);
    if (!again) return fail(again.error());
    view = manager->view(*again);
  }
  if (view.status == ServerStatus::Failed) {
    return fail(CommandError::conflict(view.error.value_or("the server failed to start")));
  }
  return view;
}

namespace {

// Marks the entry stopped and closes its connection; the closed client, if there was one.
std::shared_ptr<McpClient> stop_entry(const ToolManagerPtr& manager, const std::string& id) {
  std::shared_ptr<McpClient> client;
  {
    std::lock_guard lock(manager->servers_mutex);
    auto found = manager->servers.find(id);
    if (found == manager->servers.end()) return nullptr;
    auto& entry = found->second;
    ++entry.generation;
    entry.status = ServerStatus::Stopped;
    entry.error.reset();
    entry.tools.clear();
    client = std::move(entry.client);
  }
  if (client) {
    client->transport().close();
    manager->log_append(id, "[zuvo] stopped");
  }
  manager->server_changed_emit(id);
  return client;
}

}  // namespace

void server_stop(const ToolManagerPtr& manager, const std::string& id) { (void)stop_entry(manager, id); }

void servers_stop_all(const ToolManagerPtr& manager) {
  std::vector<std::shared_ptr<McpClient>> closing;
  for (const auto& id : manager->server_ids()) {
    if (auto client = stop_entry(manager, id)) closing.push_back(std::move(client));
  }
  // The program is about to end: each connection's end is awaited, so no server (and nothing it
  // started) outlives it. A stdio connection ends once its child is killed and reaped.
  auto deadline = std::chrono::steady_clock::now() + kExitWait;
  for (const auto& client : closing) {
    while (!client->closed_reason() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kStatusPoll);
  }
}

}  // namespace zuvo::tools
