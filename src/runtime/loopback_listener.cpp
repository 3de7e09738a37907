#include "runtime/loopback_listener.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "runtime/loopback_http.hpp"

namespace zuvo::loopback {

namespace {

// A listening socket is never inherited by a program started from here.
void keep_from_children(tcp::acceptor& acceptor) { ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC); }

// Best effort: a system without IPv6, or with [::1]:port taken, serves IPv4 only.
bool listen_on_ipv6_loopback(tcp::acceptor& acceptor, std::uint16_t port) {
  boost::system::error_code ec;
  tcp::endpoint endpoint(boost::asio::ip::address_v6::loopback(), port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(boost::asio::ip::v6_only(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  keep_from_children(acceptor);
  return true;
}

}  // namespace

struct LoopbackListener::Shared {
  LoopbackListenerOptions options;
  Serve serve;
  boost::asio::io_context io;
  tcp::acceptor acceptor{io};
  tcp::acceptor acceptor_v6{io};  // open only with also_ipv6, when the system allows it
  std::atomic<bool> stopping{false};
  // Connections handed to a thread and not yet ended, so stop() can wait for them a little.
  std::mutex running_mutex;
  std::condition_variable running_changed;
  std::size_t running = 0;
};

// What a connection's thread holds. Members go in reverse order: the connection first, then its
// share of the running count together with the shared state whose io context the socket needs.
struct LoopbackListener::ConnectionJob {
  class Running {
   public:
    explicit Running(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
      std::lock_guard lock(shared_->running_mutex);
      ++shared_->running;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
      {
        std::lock_guard lock(shared_->running_mutex);
        --shared_->running;
      }
      shared_->running_changed.notify_all();
    }
    Shared& shared() const { return *shared_; }

   private:
    std::shared_ptr<Shared> shared_;
  };

  ConnectionJob(std::shared_ptr<Shared> shared, LoopbackConnection c)
      : running(std::move(shared)), connection(std::move(c)) {}

  Running running;
  LoopbackConnection connection;
};

LoopbackListener::LoopbackListener(std::shared_ptr<Shared> shared, std::uint16_t port, Runner runner)
    : shared_(std::move(shared)), port_(port), runner_(std::move(runner)), gate_(shared_->options.gate) {}

std::expected<std::unique_ptr<LoopbackListener>, std::string> LoopbackListener::start(LoopbackListenerOptions options,
                                                                                      Serve serve, Runner runner) {
  auto shared = std::make_shared<Shared>();
  shared->options = options;
  shared->serve = std::move(serve);
  auto port = listen_on_loopback(shared->acceptor);
  if (!port) return std::unexpected(port.error());
  keep_from_children(shared->acceptor);
  if (options.also_ipv6) listen_on_ipv6_loopback(shared->acceptor_v6, *port);

  std::unique_ptr<LoopbackListener> listener(new LoopbackListener(shared, *port, std::move(runner)));
  try {
    listener->accept_thread_ = std::thread([raw = listener.get()] { raw->accept_loop(raw->shared_->acceptor); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  if (shared->acceptor_v6.is_open()) {
    try {
      listener->accept_thread_v6_ =
          std::thread([raw = listener.get()] { raw->accept_loop(raw->shared_->acceptor_v6); });
    } catch (const std::system_error&) {
      boost::system::error_code ignored;
      shared->acceptor_v6.close(ignored);  // IPv4 alone still serves
    }
  }
  return listener;
}

LoopbackListener::~LoopbackListener() { stop(); }

void LoopbackListener::stop() {
  shared_->stopping = true;
  // Wakes a blocked accept; closing the socket alone would not.
  for (auto* acceptor : {&shared_->acceptor, &shared_->acceptor_v6}) {
    if (acceptor->is_open()) ::shutdown(acceptor->native_handle(), SHUT_RDWR);
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  if (accept_thread_v6_.joinable()) accept_thread_v6_.join();
  boost::system::error_code ignored;
  shared_->acceptor.close(ignored);
  shared_->acceptor_v6.close(ignored);
  // Connections that have not proved themselves end now rather than at their head's deadline.
  gate_.close_waiting();
  std::unique_lock lock(shared_->running_mutex);
  shared_->running_changed.wait_for(lock, shared_->options.stop_wait, [&] { return shared_->running == 0; });
}

void LoopbackListener::accept_loop(tcp::acceptor& acceptor) {
  ::pthread_setname_np(::pthread_self(), shared_->options.accept_thread_name);
  boost::system::error_code ec;
  const auto protocol = acceptor.local_endpoint(ec).protocol();
  while (!shared_->stopping) {
    // Taken close-on-exec at once, so no program started meanwhile inherits the connection.
    int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (!shared_->stopping && errno != EINTR && errno != ECONNABORTED) {
        std::this_thread::sleep_for(shared_->options.accept_retry_pause);
      }
      continue;
    }
    tcp::socket socket(shared_->io);
    socket.assign(protocol, fd, ec);
    if (ec) {
      ::close(fd);
      continue;
    }
    // Shutting the socket down wakes its thread at once, wherever it waits. When every place stays
    // held by proved connections, the new one is closed without an answer.
    auto ticket = gate_.enter([fd] { ::shutdown(fd, SHUT_RDWR); }, shared_->options.gate_patience);
    if (!ticket) continue;
    run_connection(LoopbackConnection{std::move(socket), std::move(*ticket)});
  }
}

void LoopbackListener::run_connection(LoopbackConnection connection) {
  Job job = [job = std::make_unique<ConnectionJob>(shared_, std::move(connection))]() mutable {
    job->running.shared().serve(job->connection);
    job.reset();  // closes the connection now, whatever the runner does with the job afterwards
  };
  if (runner_) {
    runner_(std::move(job));
    return;
  }
  try {
    std::thread([job = std::move(job), name = shared_->options.connection_thread_name]() mutable {
      ::pthread_setname_np(::pthread_self(), name);
      job();
    }).detach();
  } catch (const std::system_error&) {
    // The job went with the thread's state: its connection is closed without an answer.
  }
}

}  // namespace zuvo::loopback
