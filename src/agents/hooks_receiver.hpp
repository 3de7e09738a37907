// The loopback HTTP endpoint that agent programs call from their hooks: POST /hook/<event> with the
// launch's bearer token. Every accepted call is handed to the terminals through a HookSink; answers
// never have a body, and every connection carries one request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "agents/hook_workers.hpp"
#include "runtime/loopback_post_server.hpp"
#include "terminals/hook_state.hpp"

namespace zuvo::agents {

struct HookReceiverLimits {
  std::size_t max_connections = 64;
  // A connection that has not shown a valid token is closed to make room for a new one when this
  // many wait (or every place is taken); its whole request head must come within the time-out.
  std::size_t max_waiting = 64;
  std::chrono::milliseconds first_request_timeout{5'000};
  std::chrono::milliseconds io_timeout{10'000};  // every read and write of a connection after that
  std::size_t header_bytes = 16 * 1024;
  std::size_t body_kept_bytes = 8 * 1024 * 1024;  // larger bodies are read and dropped
  std::size_t body_max_bytes = 64 * 1024 * 1024;
  std::chrono::milliseconds worker_idle_life{30'000};  // a serving thread waits this long for the next call
};

class HooksReceiver {
 public:
  // Listens on 127.0.0.1 with a port the system chooses and serves on the thread "zuvo-hooks".
  // Failure: the system's text.
  static std::expected<std::shared_ptr<HooksReceiver>, std::string> start(std::shared_ptr<terminals::HookSink> sink,
                                                                          HookReceiverLimits limits = {});
  HooksReceiver(const HooksReceiver&) = delete;
  HooksReceiver& operator=(const HooksReceiver&) = delete;
  // Stops accepting; connections being served finish on their own threads.
  ~HooksReceiver() = default;

  std::uint16_t port() const { return server_->port(); }
  std::size_t open_connections() const { return server_->open_connections(); }
  // Threads serving connections now or waiting for the next one.
  std::size_t serving_threads() const { return workers_->threads(); }

 private:
  HooksReceiver(std::shared_ptr<HookWorkers> workers, std::unique_ptr<loopback::LoopbackPostServer> server)
      : workers_(std::move(workers)), server_(std::move(server)) {}

  // Declared first so it outlives the server's accepting thread, which hands it connections.
  std::shared_ptr<HookWorkers> workers_;
  std::unique_ptr<loopback::LoopbackPostServer> server_;
};

// The setup step: starts the receiver and removes hooks settings files of earlier runs that are
// more than 48 hours old from `<data_dir>/hooks`.
std::expected<std::shared_ptr<HooksReceiver>, std::string> hooks_receiver_start(
    const std::filesystem::path& data_dir, std::shared_ptr<terminals::HookSink> sink);

}  // namespace zuvo::agents
