#include "agents/hooks_receiver.hpp"

#include "agents/hooks_receiver_payload.hpp"

namespace zuvo::agents {

namespace {

constexpr std::string_view kHookPrefix = "/hook/";

// Checks and answers one hook call; the first failed check answers and ends it. The body is read
// only after every header check has passed.
void hook_request_handle(loopback::LoopbackRequest& request, terminals::HookSink& sink,
                         const HookReceiverLimits& limits) {
  const auto& head = request.head();
  if (head.method != "POST") return request.respond("405 Method Not Allowed");
  std::string_view path = head.target;
  if (!path.starts_with(kHookPrefix) || !hook_event_name_valid(path.substr(kHookPrefix.size()))) {
    return request.respond("404 Not Found");
  }
  std::string event(path.substr(kHookPrefix.size()));

  auto token = request.caller_token();
  if (!token) return request.refuse(token.error());
  auto length = request.body_length(limits.body_max_bytes);
  if (!length) return request.refuse(length.error());

  std::optional<std::string> body;
  if (*length > limits.body_kept_bytes) {
    if (!request.discard_body(*length)) return;
  } else {
    body = request.read_body(*length);
    if (!body) return;
  }

  sink.terminal_apply_hook(*token, hook_payload_read(std::move(event), body));
  request.respond("200 OK");
}

}  // namespace

std::expected<std::shared_ptr<HooksReceiver>, std::string> HooksReceiver::start(
    std::shared_ptr<terminals::HookSink> sink, HookReceiverLimits limits) {
  loopback::LoopbackPostServerOptions options;
  options.listener.gate = {limits.max_connections, limits.max_waiting, limits.max_waiting};
  options.listener.gate_patience = loopback::kOwnAcceptGatePatience;
  options.listener.accept_thread_name = "zuvo-hooks";
  options.header_bytes = limits.header_bytes;
  options.head_deadline = limits.first_request_timeout;
  options.read_timeout = limits.io_timeout;
  options.write_timeout = limits.io_timeout;

  auto workers = std::make_shared<HookWorkers>("zuvo-hook", limits.worker_idle_life);
  auto server = loopback::LoopbackPostServer::start(
      options, [sink](std::string_view token) { return sink->hook_token_valid(token); },
      [sink, limits](loopback::LoopbackRequest& request) { hook_request_handle(request, *sink, limits); },
      [workers = std::weak_ptr(workers)](loopback::LoopbackListener::Job job) {
        if (auto alive = workers.lock()) alive->run(std::move(job));
      });
  if (!server) return std::unexpected(server.error());
  return std::shared_ptr<HooksReceiver>(new HooksReceiver(std::move(workers), std::move(*server)));
}

}  // namespace zuvo::agents
