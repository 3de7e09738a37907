#include "tools/mcp_client.hpp"

namespace zuvo::tools {

namespace {

std::optional<std::int64_t> integer_id(const nlohmann::json& id) {
  if (id.is_number_unsigned()) {
    auto value = id.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (id.is_number_integer()) return id.get<std::int64_t>();
  return std::nullopt;
}

McpError rpc_error_of(const nlohmann::json& error) {
  McpError out{.kind = McpError::Kind::Rpc, .code = -32603, .text = "unknown error"};
  if (error.is_object()) {
    auto code = error.find("code");
    if (code != error.end()) {
      if (auto value = integer_id(*code)) out.code = *value;
    }
    auto message = error.find("message");
    if (message != error.end() && message->is_string()) out.text = message->get<std::string>();
  }
  return out;
}

McpError disconnected(std::string text) { return McpError{.kind = McpError::Kind::Disconnected, .text = std::move(text)}; }

}  // namespace

std::string McpError::display() const {
  switch (kind) {
    case Kind::Rpc:
      return text + " (error " + std::to_string(code) + ")";
    case Kind::Timeout:
      return "no answer within " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
             " s";
    case Kind::Disconnected:
      return "the connection ended: " + text;
    case Kind::Transport:
      return failure.display();
    case Kind::Protocol:
      return text;
  }
  return text;
}

CommandError call_error(std::string_view label, const McpError& error) {
  std::string text = std::string(label) + ": " + error.display();
  if (error.kind == McpError::Kind::Timeout) text += ".";
  return CommandError::conflict(std::move(text));
}

nlohmann::json rpc_request_message(std::int64_t id, const std::string& method, nlohmann::json params) {
  return {{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

nlohmann::json rpc_notification_message(const std::string& method, nlohmann::json params) {
  nlohmann::json message = {{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) message["params"] = std::move(params);
  return message;
}

nlohmann::json rpc_ping_answer(const nlohmann::json& id) {
  return {{"id", id}, {"jsonrpc", "2.0"}, {"result", nlohmann::json::object()}};
}

nlohmann::json rpc_refusal(const nlohmann::json& id, const std::string& method) {
  return {{"error", {{"code", -32601}, {"message", "ZUVOFORGE does not support " + method}}},
          {"id", id},
          {"jsonrpc", "2.0"}};
}

void ClientShared::answer_server(const nlohmann::json& message) {
  if (transport) (void)transport->send(message);
}

void ClientShared::incoming(TransportEvent event) {
  if (auto* message = std::get_if<TransportMessage>(&event)) {
    auto& value = message->value;
    if (!value.is_object() || value.empty()) return;
    std::optional<std::string> method;
    if (auto found = value.find("method"); found != value.end() && found->is_string()) {
      method = found->get<std::string>();
    }
    auto id = value.find("id");
    if (!method) {
      if (id == value.end()) return;
      auto number = integer_id(*id);
      if (!number) return;
      std::shared_ptr<AnswerSlot<RpcOutcome>> slot;
      {
        std::lock_guard lock(pending_mutex);
        auto found = pending.find(*number);
        if (found == pending.end()) return;
        slot = std::move(found->second);
        pending.erase(found);
      }
      if (auto error = value.find("error"); error != value.end()) {
        slot->deliver(std::unexpected(rpc_error_of(*error)));
      } else {
        auto result = value.find("result");
        slot->deliver(result == value.end() ? nlohmann::json(nullptr) : std::move(*result));
      }
      return;
    }
    if (id != value.end() && !id->is_null()) {
      answer_server(*method == "ping" ? rpc_ping_answer(*id) : rpc_refusal(*id, *method));
      return;
    }
    if (*method == "notifications/message") {
      auto params = value.value("params", nlohmann::json(nullptr));
      std::string level = "info";
      std::string data;
      if (params.is_object()) {
        if (auto found = params.find("level"); found != params.end() && found->is_string()) level = found->get<std::string>();
        if (auto found = params.find("data"); found != params.end()) {
          data = found->is_string() ? found->get<std::string>() : found->dump();
        }
      }
      sink(ClientLogLine{"[" + level + "] " + data});
    } else if (*method == "notifications/tools/list_changed") {
      sink(ClientToolsChanged{});
    }
    return;
  }
  if (auto* log = std::get_if<TransportLog>(&event)) {
    sink(ClientLogLine{std::move(log->line)});
    return;
  }
  if (auto* failed = std::get_if<TransportRequestFailed>(&event)) {
    auto number = integer_id(failed->id);
    if (!number) return;
    std::shared_ptr<AnswerSlot<RpcOutcome>> slot;
    {
      std::lock_guard lock(pending_mutex);
      auto found = pending.find(*number);
      if (found == pending.end()) return;
      slot = std::move(found->second);
      pending.erase(found);
    }
    slot->deliver(std::unexpected(McpError{.kind = McpError::Kind::Transport, .failure = std::move(failed->failure)}));
    return;
  }
  auto& closed = std::get<TransportClosed>(event);
  {
    std::lock_guard lock(closed_mutex);
    if (closed_reason) return;
    closed_reason = closed.reason;
  }
  std::unordered_map<std::int64_t, std::shared_ptr<AnswerSlot<RpcOutcome>>> waiting;
  {
    std::lock_guard lock(pending_mutex);
    waiting.swap(pending);
  }
  for (auto& [id, slot] : waiting) slot->deliver(std::unexpected(disconnected(closed.reason)));
  sink(ClientEnded{closed.reason});
}

McpClient::~McpClient() {
  if (shared_->transport) shared_->transport->close();
}

TransportSink McpClient::transport_sink() const {
  return [weak = std::weak_ptr<ClientShared>(shared_)](TransportEvent event) {
    if (auto shared = weak.lock()) shared->incoming(std::move(event));
  };
}

RpcOutcome McpClient::request(const std::string& method, nlohmann::json params, std::chrono::milliseconds timeout) {
  if (auto reason = closed_reason()) return std::unexpected(disconnected(*reason));
  auto id = next_id_.fetch_add(1);
  auto answer = std::make_shared<AnswerSlot<RpcOutcome>>();
  {
    std::lock_guard lock(shared_->pending_mutex);
    shared_->pending[id] = answer;
  }
  if (auto sent = shared_->transport->send(rpc_request_message(id, method, std::move(params))); !sent) {
    std::lock_guard lock(shared_->pending_mutex);
    shared_->pending.erase(id);
    return std::unexpected(disconnected(sent.error().message()));
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto answered = [&answer] { return answer->ready(); };
  if (shared_->transport->read_until(answered, deadline) || answer->wait_until(deadline)) return answer->take();
  {
    std::lock_guard lock(shared_->pending_mutex);
    shared_->pending.erase(id);
  }
  notify("notifications/cancelled", {{"reason", "timed out in ZUVOFORGE"}, {"requestId", id}});
  return std::unexpected(McpError{.kind = McpError::Kind::Timeout, .timeout = timeout});
}

void McpClient::notify(const std::string& method, nlohmann::json params) {
  (void)shared_->transport->send(rpc_notification_message(method, std::move(params)));
}

std::optional<std::string> McpClient::closed_reason() const {
  std::lock_guard lock(shared_->closed_mutex);
  return shared_->closed_reason;
}

void McpClient::set_info(ServerInfo info) {
  std::lock_guard lock(info_mutex_);
  info_ = std::move(info);
}

std::optional<ServerInfo> McpClient::info() const {
  std::lock_guard lock(info_mutex_);
  return info_;
}

}  // namespace zuvo::tools
