// The accepting half of a loopback server: a listener on 127.0.0.1 (and, when asked, one on [::1] at
// the same port), a thread that accepts on each, the one connection gate that admits every
// connection, and the hand-off of every admitted connection to a thread that serves it. The object
// owns its threads; stop() or the destructor ends them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/boost.hpp"
#include "runtime/connection_gate.hpp"

namespace zuvo::loopback {

// An admitted connection. The place at the gate goes before the socket closes, so the gate never
// shuts a descriptor that has been closed and reused.
struct LoopbackConnection {
  boost::asio::ip::tcp::socket socket;
  ConnectionGate::Ticket ticket;
};

struct LoopbackListenerOptions {
  ConnectionGate::Limits gate{64, 64, 64};
  // How long a new connection waits for a place held by proved connections before it is closed.
  std::chrono::milliseconds gate_patience{0};
  const char* accept_thread_name = "zuvo-loopback";
  const char* connection_thread_name = "zuvo-loopback-c";
  // Also listens on [::1] at the same port, when the system allows it, for clients that try IPv6
  // first for a name under localhost. Both listeners share the gate.
  bool also_ipv6 = false;
  // How long accepting pauses after a failure (out of descriptors or memory) before it tries again.
  std::chrono::milliseconds accept_retry_pause{50};
  // How long stop() waits for connections still being served; they keep what they use alive.
  std::chrono::milliseconds stop_wait{0};
};

class LoopbackListener {
 public:
  using Serve = std::function<void(LoopbackConnection&)>;
  using Job = std::move_only_function<void()>;
  // Runs a connection's job on a thread of the server's choosing. A job it cannot run it destroys
  // unrun, which closes the connection without an answer.
  using Runner = std::function<void(Job)>;

  // Listens on 127.0.0.1 at a port the system picks (and on [::1] with also_ipv6) and accepts on a
  // thread of its own per listener; every admitted connection is served by `serve` through `runner`
  // (by default a new thread each). Failure: the system's text.
  static std::expected<std::unique_ptr<LoopbackListener>, std::string> start(LoopbackListenerOptions options,
                                                                             Serve serve, Runner runner = {});
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  // Stops accepting, closes the listener and the connections that have not proved themselves yet,
  // then waits up to the options' stop_wait for the ones being served. Idempotent.
  void stop();

  std::uint16_t port() const { return port_; }
  std::size_t open_connections() const { return gate_.open(); }

 private:
  struct Shared;
  struct ConnectionJob;
  LoopbackListener(std::shared_ptr<Shared> shared, std::uint16_t port, Runner runner);
  void accept_loop(boost::asio::ip::tcp::acceptor& acceptor);
  void run_connection(LoopbackConnection connection);

  std::shared_ptr<Shared> shared_;
  std::uint16_t port_;
  Runner runner_;
  ConnectionGate gate_;
  std::thread accept_thread_;
  std::thread accept_thread_v6_;
};

}  // namespace zuvo::loopback
