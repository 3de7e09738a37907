#include "runtime/loopback_listener.hpp"

#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "runtime/loopback_http.hpp"

namespace zuvo::loopback {

namespace {

constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);

}  // namespace

struct LoopbackListener::Shared {
  LoopbackListenerOptions options;
  Serve serve;
  boost::asio::io_context io;
  tcp::acceptor acceptor{io};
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

  std::unique_ptr<LoopbackListener> listener(new LoopbackListener(shared, *port, std::move(runner)));
  try {
    listener->accept_thread_ = std::thread([raw = listener.get()] { raw->accept_loop(); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return listener;
}

LoopbackListener::~LoopbackListener() { stop(); }

void LoopbackListener::stop() {
  shared_->stopping = true;
  // Wakes the blocked accept; closing the socket alone would not.
  ::shutdown(shared_->acceptor.native_handle(), SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  boost::system::error_code ignored;
  shared_->acceptor.close(ignored);
  // Connections that have not proved themselves end now rather than at their head's deadline.
  gate_.close_waiting();
  std::unique_lock lock(shared_->running_mutex);
  shared_->running_changed.wait_for(lock, shared_->options.stop_wait, [&] { return shared_->running == 0; });
}

void LoopbackListener::accept_loop() {
  ::pthread_setname_np(::pthread_self(), shared_->options.accept_thread_name);
  while (!shared_->stopping) {
    tcp::socket socket(shared_->io);
    boost::system::error_code ec;
    shared_->acceptor.accept(socket, ec);
    if (ec) {
      if (!shared_->stopping) std::this_thread::sleep_for(kAcceptRetryPause);
      continue;
    }
    // Shutting the socket down wakes its thread at once, wherever it waits. When every place stays
    // held by proved connections, the new one is closed without an answer.
    auto ticket = gate_.enter([fd = socket.native_handle()] { ::shutdown(fd, SHUT_RDWR); },
                              shared_->options.gate_patience);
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
