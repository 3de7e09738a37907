/*
 * Reads the volumes of playback streams and writes them back, blocking on the server's callbacks
 * through PulseReply and await_pulse. The index and channel volumes from the listing are what the
 * setter takes, with the scaling function working on the raw values in between without contacting
 * the server.
 */
#include "platform/pulse_volumes.hpp"

#include <charconv>
#include <cstring>

#include "platform/pulse_connection.hpp"

namespace zuvo::platform {

namespace {

// Accepts the property only when the whole text is a number: 1234 gives 1234, while 12a or an
// empty text gives none.
std::optional<pid_t> declared_process_id(const pa_proplist* properties) {
  const char* text = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text) return std::nullopt;
  pid_t pid = 0;
  auto end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, pid);
  if (error != std::errc() || stop != end) return std::nullopt;
  return pid;
}

}  // namespace

std::expected<std::vector<PlaybackStream>, std::string> list_playback_streams(PulseConnection& connection) {
  PulseReply<std::vector<PlaybackStream>> reply;
  pa_operation* operation = nullptr;
  {
    PulseConnection::Lock lock(connection);
    operation = pa_context_get_sink_input_info_list(
        connection.context(),
        [](pa_context*, const pa_sink_input_info* info, int end, void* data) {
          auto* reply = static_cast<PulseReply<std::vector<PlaybackStream>>*>(data);
          if (end) {
            reply->finish();
            return;
          }
          // Streams without a volume are left out, as there is nothing to lower or restore.
          if (!info || !info->has_volume) return;
          PlaybackStream stream{.index = info->index, .process_id = declared_process_id(info->proplist)};
          // `values` is a fixed-size array of which only the first `channels` entries are
          // meaningful.
          stream.volume.assign(info->volume.values, info->volume.values + info->volume.channels);
          reply->answer.push_back(std::move(stream));
        },
        &reply);
  }
  if (!await_pulse(connection, operation, reply)) {
    return std::unexpected("the sound server did not list its playback streams: " + connection.last_error());
  }
  return std::move(reply.answer);
}

bool set_playback_volume(PulseConnection& connection, std::uint32_t index, const std::vector<std::uint32_t>& volume) {
  // Checked before the narrowing to eight bits and before the copy into the fixed array, which a
  // longer vector would overrun.
  if (volume.empty() || volume.size() > PA_CHANNELS_MAX) return false;
  pa_cvolume levels{};
  levels.channels = static_cast<std::uint8_t>(volume.size());
  for (std::size_t i = 0; i < volume.size(); ++i) levels.values[i] = volume[i];
  if (!pa_cvolume_valid(&levels)) return false;
  PulseReply<bool> reply;
  pa_operation* operation = nullptr;
  {
    PulseConnection::Lock lock(connection);
    operation = pa_context_set_sink_input_volume(
        connection.context(), index, &levels,
        [](pa_context*, int success, void* data) {
          auto* reply = static_cast<PulseReply<bool>*>(data);
          reply->answer = success != 0;
          reply->finish();
        },
        &reply);
  }
  // The answer is read only after await_pulse reports one; a time-out yields false.
  return await_pulse(connection, operation, reply) && reply.answer;
}

// Raw volumes follow a cubic curve, so multiplying them directly would change the loudness too
// much. With factor 0.125, 65536 becomes linear 1.0, then 0.125, and returns as 32768, half the
// raw value.
std::vector<std::uint32_t> scale_volume(const std::vector<std::uint32_t>& volume, double factor) {
  std::vector<std::uint32_t> scaled;
  scaled.reserve(volume.size());
  for (auto channel : volume) scaled.push_back(pa_sw_volume_from_linear(pa_sw_volume_to_linear(channel) * factor));
  return scaled;
}

}  // namespace zuvo::platform
