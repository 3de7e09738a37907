// What every connection of the bridge shares: the application, the command dispatch, the page hub,
// the limits, and the gate through which answers from other threads reach the io threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/asset_source.hpp"
#include "bridge/framework_ops.hpp"
#include "bridge/page_hub.hpp"
#include "common/boost.hpp"
#include "commands/dispatcher.hpp"
#include "runtime/connection_gate.hpp"

namespace zuvo::bridge {

struct BridgeLimits {
  std::uint32_t header_bytes = 32 * 1024;
  // Saved texts reach 64 MiB; JSON escaping may double them.
  std::uint64_t json_body_bytes = 128ull << 20;
  // chat_file_put takes files up to 200 MiB and words its own refusal for a little more.
  std::uint64_t raw_body_bytes = (200ull << 20) + (1ull << 20);
  std::size_t socket_message_bytes = 1u << 20;
  std::size_t page_queue_bytes = 64u << 20;
  std::size_t unclaimed_channel_bytes = 16u << 20;
  std::chrono::milliseconds key_timeout{10'000};
  std::chrono::milliseconds idle_timeout{120'000};
  // A connection that has not shown the key (asset requests never do) waits at most this long for
  // each request head, and is closed to make room for a new one once this many such wait.
  std::chrono::milliseconds first_request_timeout{5'000};
  std::size_t waiting_connections = 128;
};

// A connection the bridge can close when it stops.
class Closable {
 public:
  virtual ~Closable() = default;
  virtual void shut() = 0;
};

struct BridgeCore {
  // First, so it goes last: sockets of late connections close against a live context.
  std::shared_ptr<boost::asio::io_context> io;
  std::shared_ptr<App> app;
  std::shared_ptr<commands::Dispatcher> dispatcher;
  // All io threads but one may run an asynchronous command themselves.
  std::unique_ptr<commands::InlineSlots> inline_slots;
  std::shared_ptr<PageHub> hub;
  std::shared_ptr<FrameworkOps> framework;
  std::shared_ptr<const AssetSource> assets;
  BridgeLimits limits;
  std::string key;
  std::uint16_t port = 0;
  std::string origin;  // "http://127.0.0.1:<port>"

  // Closed when the bridge stops: answers that arrive later are dropped instead of being posted
  // to io threads that no longer run.
  mutable std::mutex gate_mutex;
  bool gate_open = true;

  // Connections without the key: capped, the oldest closed for a newcomer (no cap on those with it).
  std::optional<loopback::ConnectionGate> gate;

  mutable std::mutex connections_mutex;
  mutable std::vector<std::weak_ptr<Closable>> connections;
  mutable std::size_t connections_sweep_at = 64;  // the list is swept of ended ones when it grows to this

  void track(const std::shared_ptr<Closable>& connection) const;
  // Runs `work` on `executor` unless the bridge has stopped.
  template <typename Executor, typename Work>
  void post_if_open(const Executor& executor, Work&& work) const {
    std::lock_guard lock(gate_mutex);
    if (gate_open) boost::asio::post(executor, std::forward<Work>(work));
  }
};

}  // namespace zuvo::bridge
