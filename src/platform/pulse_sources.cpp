/*
 * Asks the sound server for its capture sources and its default source, turning callback-style
 * queries into blocking calls. Each query starts its operation under the connection's lock,
 * collects the answer in a stack-held PulseReply, then releases the lock and waits in await_pulse.
 * The convenience list opens a connection of its own and reduces every failure to an empty result.
 */
#include "platform/pulse_sources.hpp"

#include <algorithm>

#include "platform/pulse_connection.hpp"

namespace zuvo::platform {

std::expected<std::vector<AudioSource>, std::string> list_input_sources(PulseConnection& connection) {
  PulseReply<std::vector<AudioSource>> reply;
  pa_operation* operation = nullptr;
  {
    // The lock must end with this block: callbacks need it to run, so waiting while still holding
    // it would always time out.
    PulseConnection::Lock lock(connection);
    operation = pa_context_get_source_info_list(
        connection.context(),
        [](pa_context*, const pa_source_info* info, int end, void* data) {
          auto* reply = static_cast<PulseReply<std::vector<AudioSource>>*>(data);
          // The callback runs once per source and finally with `end` set; that last call carries
          // no entry and only wakes the waiter.
          if (end) {
            reply->finish();
            return;
          }
          if (!info || info->monitor_of_sink != PA_INVALID_INDEX) return;
          // The strings in `info` live only during the callback, so they are copied here; a null
          // one becomes empty.
          reply->answer.push_back({.name = info->name ? info->name : "",
                                   .description = info->description ? info->description : "",
                                   .sample_rate = info->sample_spec.rate,
                                   .channels = info->sample_spec.channels});
        },
        &reply);
  }
  if (!await_pulse(connection, operation, reply)) {
    return std::unexpected("the sound server did not list its sources: " + connection.last_error());
  }
  return std::move(reply.answer);
}

std::expected<std::string, std::string> default_source_name(PulseConnection& connection) {
  PulseReply<std::string> reply;
  pa_operation* operation = nullptr;
  {
    PulseConnection::Lock lock(connection);
    operation = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* reply = static_cast<PulseReply<std::string>*>(data);
          if (info && info->default_source_name) reply->answer = info->default_source_name;
          // Finishes even without a name, so the waiter gets an empty answer at once.
          reply->finish();
        },
        &reply);
  }
  if (!await_pulse(connection, operation, reply)) {
    return std::unexpected("the sound server did not describe itself: " + connection.last_error());
  }
  return std::move(reply.answer);
}

std::vector<std::string> input_source_descriptions() {
  std::vector<std::string> names;
  auto connection = PulseConnection::connect("ZUVOFORGE");
  if (!connection) return names;
  auto sources = list_input_sources(**connection);
  if (!sources) return names;
  for (auto& source : *sources) names.push_back(std::move(source.description));
  // std::unique drops only adjacent equals, hence the sort: Mic, Line, Mic becomes Line, Mic.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace zuvo::platform
