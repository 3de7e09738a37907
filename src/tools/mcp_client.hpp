// The JSON-RPC 2.0 client of one started tool server: numbered requests under a time-out (then a
// cancellation), pings answered, other server requests refused, notifications turned into events.
// Messages are built as sorted maps, so their members go out in ascending order of name.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "tools/answer_slot.hpp"
#include "tools/mcp_types.hpp"
#include "tools/transport.hpp"

namespace zuvo::tools {

struct McpError {
  enum class Kind { Rpc, Timeout, Disconnected, Transport, Protocol };
  Kind kind = Kind::Protocol;
  std::int64_t code = 0;           // Rpc
  std::string text;                // Rpc message, Disconnected and Protocol text
  std::chrono::milliseconds timeout{0};
  RequestFailure failure;          // Transport

  std::string display() const;
};

struct ClientToolsChanged {};
struct ClientLogLine {
  std::string text;
};
struct ClientEnded {
  std::string reason;
};
using ClientEvent = std::variant<ClientToolsChanged, ClientLogLine, ClientEnded>;
using ClientSink = std::function<void(ClientEvent)>;

using RpcOutcome = std::expected<nlohmann::json, McpError>;

// The wire forms.
nlohmann::json rpc_request_message(std::int64_t id, const std::string& method, nlohmann::json params);
nlohmann::json rpc_notification_message(const std::string& method, nlohmann::json params);
nlohmann::json rpc_ping_answer(const nlohmann::json& id);
nlohmann::json rpc_refusal(const nlohmann::json& id, const std::string& method);

// What the transport's callback reaches; the callback holds it weakly.
struct ClientShared {
  explicit ClientShared(ClientSink sink) : sink(std::move(sink)) {}
  void incoming(TransportEvent event);
  void answer_server(const nlohmann::json& message);

  ClientSink sink;
  std::mutex pending_mutex;
  std::unordered_map<std::int64_t, std::shared_ptr<AnswerSlot<RpcOutcome>>> pending;
  std::shared_ptr<McpTransport> transport;  // set once, before the client is handed out
  std::mutex closed_mutex;
  std::optional<std::string> closed_reason;
};

class McpClient {
 public:
  explicit McpClient(ClientSink sink) : shared_(std::make_shared<ClientShared>(std::move(sink))) {}
  ~McpClient();
  McpClient(const McpClient&) = delete;
  McpClient& operator=(const McpClient&) = delete;

  // The callback to build the transport with.
  TransportSink transport_sink() const;
  void attach(std::shared_ptr<McpTransport> transport) { shared_->transport = std::move(transport); }
  McpTransport& transport() const { return *shared_->transport; }

  RpcOutcome request(const std::string& method, nlohmann::json params, std::chrono::milliseconds timeout);
  void notify(const std::string& method, nlohmann::json params);
  std::optional<std::string> closed_reason() const;

  void set_info(ServerInfo info);
  std::optional<ServerInfo> info() const;

 private:
  std::shared_ptr<ClientShared> shared_;
  std::atomic<std::int64_t> next_id_{1};
  mutable std::mutex info_mutex_;
  std::optional<ServerInfo> info_;
};

// Conflict "<label>: <displayed error>", with a final "." after a time-out.
CommandError call_error(std::string_view label, const McpError& error);

}  // namespace zuvo::tools
