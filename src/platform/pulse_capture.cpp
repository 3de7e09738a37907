#include "platform/pulse_capture.hpp"

#include "platform/pulse_connection.hpp"

namespace zuvo::platform {

namespace {

// Blocks of about 20 ms keep the level meter lively without waking the server's thread needlessly.
constexpr pa_usec_t kFragment = 20'000;

}  // namespace

std::expected<std::unique_ptr<PulseCapture>, std::string> PulseCapture::open(const AudioSource& source,
                                                                               CaptureCallbacks callbacks) {
  auto connection = PulseConnection::connect("ZUVOFORGE dictation");
  if (!connection) return std::unexpected(connection.error());
  std::unique_ptr<PulseCapture> capture(new PulseCapture());
  capture->connection_ = std::move(*connection);
  capture->callbacks_ = std::move(callbacks);
  capture->sample_rate_ = source.sample_rate;
  capture->channels_ = source.channels == 0 ? 1 : source.channels;

  pa_sample_spec format{.format = PA_SAMPLE_FLOAT32LE,
                      .rate = capture->sample_rate_,
                      .channels = static_cast<std::uint8_t>(capture->channels_)};
  if (!pa_sample_spec_valid(&format)) return std::unexpected(std::string("The requested stream configuration is not supported by the device."));
  {
    PulseConnection::Lock lock(*capture->connection_);
    capture->stream_ = pa_stream_new(capture->connection_->context(), "Dictation", &format, nullptr);
    if (!capture->stream_) {
      return std::unexpected("A backend-specific error has occurred: " +
                             std::string(pa_strerror(pa_context_errno(capture->connection_->context()))));
    }
    pa_stream_set_state_callback(capture->stream_, &PulseCapture::on_state, capture.get());
    pa_stream_set_read_callback(capture->stream_, &PulseCapture::on_read, capture.get());
    pa_buffer_attr attributes{.maxlength = static_cast<std::uint32_t>(-1),
                              .tlength = static_cast<std::uint32_t>(-1),
                              .prebuf = static_cast<std::uint32_t>(-1),
                              .minreq = static_cast<std::uint32_t>(-1),
                              .fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &format))};
    // Without DONT_MOVE the server would carry the stream to another source when this one goes;
    // a take keeps the microphone it began with, so it fails instead.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(capture->stream_, source.name.c_str(), &attributes, flags) < 0) {
      return std::unexpected("A backend-specific error has occurred: " +
                             std::string(pa_strerror(pa_context_errno(capture->connection_->context()))));
    }
  }
  pa_stream_state_t state = PA_STREAM_UNCONNECTED;
  {
    std::unique_lock lock(capture->state_mutex_);
    capture->state_changed_.wait_for(lock, kPulseConnectWait, [&] {
      return capture->state_ == PA_STREAM_READY || !PA_STREAM_IS_GOOD(capture->state_);
    });
    state = capture->state_;
  }
  if (state != PA_STREAM_READY) {
    if (state == PA_STREAM_FAILED) {
      std::string reason = capture->connection_->last_error();
      if (reason == pa_strerror(PA_ERR_NOENTITY)) return std::unexpected(std::string(kSourceGoneText));
      return std::unexpected("A backend-specific error has occurred: " + reason);
    }
    return std::unexpected(std::string("A backend-specific error has occurred: the stream did not start in time"));
  }
  return capture;
}

void PulseCapture::on_state(pa_stream* stream, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  pa_stream_state_t state = pa_stream_get_state(stream);
  bool was_ready = false;
  {
    std::lock_guard lock(capture->state_mutex_);
    was_ready = capture->state_ == PA_STREAM_READY;
    capture->state_ = state;
    capture->state_changed_.notify_all();
  }
  // A stream that ran and then fails or ends lost its source (the server kills a DONT_MOVE stream
  // whose source goes away) or the server itself.
  if (was_ready && !PA_STREAM_IS_GOOD(state) && !capture->failure_told_) {
    capture->failure_told_ = true;
    pa_context* context = pa_stream_get_context(stream);
    bool server_alive = context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    std::string text = server_alive ? std::string(kSourceGoneText)
                                    : "A backend-specific error has occurred: " +
                                          std::string(pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN));
    if (capture->callbacks_.on_error) capture->callbacks_.on_error(text);
  }
}

void PulseCapture::on_read(pa_stream* stream, std::size_t, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_readable_size(stream) > 0) {
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    // A hole (no data) is dropped like a block.
    if (data && capture->callbacks_.on_block) {
      capture->callbacks_.on_block(std::span(static_cast<const float*>(data), bytes / sizeof(float)),
                                   capture->channels_);
    }
    pa_stream_drop(stream);
  }
}

PulseCapture::~PulseCapture() {
  if (!connection_) return;
  if (stream_) {
    PulseConnection::Lock lock(*connection_);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  // The connection goes next (member order), joining the server's thread.
}

}  // namespace zuvo::platform
