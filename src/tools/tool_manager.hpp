// The live half of the tool servers: one runtime entry per server (status, error, connection, what
// the server said, its tools, its log), the pending approvals, and the sink that tells the pages.
// Nothing here is stored. Lock order: the database lock before the manager lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mcp_client.hpp"
#include "tools/mcp_types.hpp"
#include "tools/record_cache.hpp"
#include "tools/server_record.hpp"

namespace zuvo::tools {

using EventSink = std::function<void(std::string_view, const nlohmann::json&)>;

enum class ServerStatus { Stopped, Starting, Running, Failed };
std::string_view status_word(ServerStatus status);

inline constexpr std::size_t kServerLogMax = 500;

struct ServerRuntime {
  std::optional<ServerStatus> status;
  std::optional<std::string> error;
  std::shared_ptr<McpClient> client;
  std::optional<ServerInfo> info;
  std::vector<McpTool> tools;
  std::deque<std::string> log;
  std::optional<std::uint64_t> started_ms;
  std::uint64_t generation = 0;
};

struct ServerView {
  ServerRecord record;
  ServerStatus status = ServerStatus::Stopped;
  std::optional<std::string> error;
  std::optional<ServerInfo> info;
  std::size_t tool_count = 0;
  std::optional<std::uint32_t> pid;
  std::optional<std::uint64_t> started_ms;
};

// The record's columns, then status, error, info, toolCount, pid, startedMs; nulls written.
void to_json(nlohmann::ordered_json& out, const ServerView& view);

// One answer slot of a waiting approval: at most one answer goes in, never blocking.
struct ApprovalAnswer {
  bool allow = false;
  bool remember = false;
};
struct ApprovalSlot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<ApprovalAnswer> answer;
};

struct ToolManagerTimes {
  std::chrono::milliseconds approval_wait{std::chrono::seconds(300)};
  std::chrono::milliseconds start_wait{std::chrono::seconds(60)};
  std::chrono::milliseconds handshake{std::chrono::seconds(30)};
};

class ToolManager : public std::enable_shared_from_this<ToolManager> {
 public:
  static std::shared_ptr<ToolManager> create(ToolManagerTimes times = {}) {
    return std::shared_ptr<ToolManager>(new ToolManager(times));
  }

  void set_sink(EventSink sink);
  // Never fails; dropped while no sink is in place.
  void emit(std::string_view event, const nlohmann::json& payload) const;
  void server_changed_emit(const std::string& id) const;
  void log_append(const std::string& id, std::string line);
  ServerView view(const ServerRecord& record);
  std::vector<std::string> log_of(const std::string& id);
  // The ids of every runtime entry, for the exit.
  std::vector<std::string> server_ids();

  const ToolManagerTimes times;

  std::mutex servers_mutex;
  std::map<std::string, ServerRuntime> servers;

  std::mutex approvals_mutex;
  std::map<std::uint64_t, std::shared_ptr<ApprovalSlot>> approvals;
  std::atomic<std::uint64_t> next_approval_id{1};

  // What the calls read of the database; the writers of server rows and rules keep it current.
  RecordCache records;

  // Saves one at a time, so a new id is chosen and written as one unit while the keyring is
  // called outside the database lock.
  std::mutex save_mutex;

 private:
  explicit ToolManager(ToolManagerTimes times) : times(times) {}
  mutable std::shared_mutex events_mutex_;
  std::optional<EventSink> events_;
};

using ToolManagerPtr = std::shared_ptr<ToolManager>;

}  // namespace zuvo::tools
