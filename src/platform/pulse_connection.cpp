#include "platform/pulse_connection.hpp"

namespace zuvo::platform {

std::expected<std::unique_ptr<PulseConnection>, std::string> PulseConnection::connect(const std::string& client_name) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (!connection->loop_) return std::unexpected(std::string("the sound server's main loop could not be made"));
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), client_name.c_str());
  if (!connection->context_) return std::unexpected(std::string("the sound server's context could not be made"));
  pa_context_set_state_callback(connection->context_, &PulseConnection::on_state, connection.get());
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return std::unexpected("no sound server: " + std::string(pa_strerror(pa_context_errno(connection->context_))));
  }
  if (pa_threaded_mainloop_start(connection->loop_) < 0) {
    return std::unexpected(std::string("the sound server's main loop did not start"));
  }
  pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
  {
    std::unique_lock lock(connection->state_mutex_);
    connection->state_changed_.wait_for(lock, kPulseConnectWait, [&] {
      return connection->state_ == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(connection->state_);
    });
    state = connection->state_;
  }
  if (state != PA_CONTEXT_READY) {
    if (state == PA_CONTEXT_UNCONNECTED || PA_CONTEXT_IS_GOOD(state)) {
      return std::unexpected(std::string("no sound server: it did not answer in time"));
    }
    return std::unexpected("no sound server: " + connection->last_error());
  }
  return connection;
}

void PulseConnection::on_state(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  std::lock_guard lock(connection->state_mutex_);
  connection->state_ = pa_context_get_state(context);
  connection->state_changed_.notify_all();
}

std::string PulseConnection::last_error() {
  Lock lock(*this);
  return pa_strerror(pa_context_errno(context_));
}

PulseConnection::~PulseConnection() {
  if (context_) {
    {
      Lock lock(*this);
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
    }
  }
  // Stopping joins the loop's thread; no callback runs after it.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) pa_context_unref(context_);
  if (loop_) pa_threaded_mainloop_free(loop_);
}

}  // namespace zuvo::platform
