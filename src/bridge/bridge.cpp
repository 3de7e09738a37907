#include "bridge/bridge.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <future>

#include "bridge/http_connection.hpp"

namespace zuvo::bridge {

namespace asio = boost::asio;
using asio::ip::tcp;

void BridgeCore::track(const std::shared_ptr<Closable>& connection) const {
  std::lock_guard lock(connections_mutex);
  // Swept only when it has doubled, so a flood of connections costs a constant amount each.
  if (connections.size() >= connections_sweep_at) {
    std::erase_if(connections, [](const auto& weak) { return weak.expired(); });
    connections_sweep_at = std::max<std::size_t>(64, 2 * connections.size());
  }
  connections.push_back(connection);
}

Result<std::unique_ptr<Bridge>> Bridge::start(std::shared_ptr<App> app, std::shared_ptr<commands::Dispatcher> dispatcher,
                                              BridgeOptions options) {
  std::unique_ptr<Bridge> bridge(new Bridge());
  auto core = std::make_shared<BridgeCore>();
  core->io = std::make_shared<asio::io_context>(static_cast<int>(options.io_threads));
  core->app = app;
  core->dispatcher = std::move(dispatcher);
  core->inline_slots = std::make_unique<commands::InlineSlots>(std::max(1u, options.io_threads) - 1);
  core->hub = std::make_shared<PageHub>(options.limits.unclaimed_channel_bytes);
  core->framework = std::make_shared<FrameworkOps>(app, core->hub, options.test_operations);
  core->assets = std::move(options.assets);
  core->limits = options.limits;
  core->key = app->invoke_key();
  core->gate.emplace(loopback::ConnectionGate::Limits{SIZE_MAX, options.limits.waiting_connections,
                                                      options.limits.waiting_connections});

  boost::system::error_code ec;
  auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(*core->io));
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail(CommandError::io(ec, "the bridge could not listen on 127.0.0.1"));
  core->port = acceptor->local_endpoint().port();
  core->origin = "http://127.0.0.1:" + std::to_string(core->port);

  bridge->core_ = core;
  bridge->accept_pause_ = std::make_unique<asio::steady_timer>(acceptor->get_executor());
  bridge->acceptor_ = std::move(acceptor);
  app->set_event_hub(core->hub);
  bridge->accept();
  for (unsigned i = 0; i < std::max(1u, options.io_threads); ++i) {
    bridge->threads_.emplace_back([io = core->io, i] {
      auto name = "zuvo-bridge-io" + std::to_string(i);
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      io->run();
    });
  }
  return bridge;
}

Bridge::~Bridge() { stop(); }

void Bridge::set_framework_host(std::shared_ptr<FrameworkHost> host) { core_->framework->set_host(std::move(host)); }

void Bridge::accept() {
  acceptor_->async_accept(asio::make_strand(*core_->io), [this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_->is_open()) return;
    if (ec) {
      // Out of descriptors, say: the same failure would come back at once and spin an io thread.
      accept_pause_->expires_after(std::chrono::milliseconds(20));
      accept_pause_->async_wait([this](boost::system::error_code wait_ec) {
        if (!wait_ec && acceptor_->is_open()) accept();
      });
      return;
    }
    // Answers and frames go out as single writes; a small tail after a partial write must not
    // wait for the client's acknowledgement.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection = std::make_shared<HttpConnection>(core_, std::move(socket));
    if (auto ticket = core_->gate->enter(connection->closer())) connection->start(std::move(*ticket));
    accept();
  });
}

void Bridge::stop() {
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard lock(core_->gate_mutex);
    core_->gate_open = false;
  }
  // Closed on its own strand and waited for, so every connection accepted before is tracked.
  std::promise<void> closed;
  asio::post(acceptor_->get_executor(), [this, &closed] {
    boost::system::error_code ignored;
    acceptor_->close(ignored);
    accept_pause_->cancel();
    closed.set_value();
  });
  closed.get_future().wait();
  std::vector<std::weak_ptr<Closable>> connections;
  {
    std::lock_guard lock(core_->connections_mutex);
    connections.swap(core_->connections);
  }
  for (auto& weak : connections)
    if (auto connection = weak.lock()) connection->shut();
  connections.clear();
  // With every socket closed the io threads run out of work and return.
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  // Handlers still queued (a lingering read, say) own their connections, which own the core that
  // owns the io_context: destroying the context here releases them instead of leaking the cycle.
  accept_pause_.reset();
  acceptor_.reset();
  core_->io.reset();
}

}  // namespace zuvo::bridge
