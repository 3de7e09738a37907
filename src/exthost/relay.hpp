// The threads of a running host: the writer of the front end's frames, the reader of the host's
// frames (which also sees the host's end), and the readers of its standard output and error.
#pragma once

#include <memory>

#include "exthost/events.hpp"
#include "exthost/host_connection.hpp"
#include "lsp/session.hpp"
#include "platform/owned_child.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::exthost {

inline constexpr auto kHostEndGrace = std::chrono::seconds(5);
inline constexpr std::size_t kHostLogLineBytes = 4000;

// Writes queued frames whole until the input is closed or a write fails, then shuts the connection
// down in both directions, so the reader sees its end.
void write_host_frames(const std::shared_ptr<lsp::SessionInput>& input, const std::shared_ptr<HostSocket>& socket);

// Emits every frame as a message, a read or framing error as one "[zuvo] extension host
// connection: ..." log line; at the end waits up to 5 s for the process (then kills it), reaps it
// and emits its exit (code none when it had to be killed).
void relay_host_frames(HostConnection connection, platform::OwnedChild& child, const ExtHostEmitter& emitter);

// One standard stream as log lines of at most 4,000 bytes; stops at its end, or shortly after
// the host's end when a descendant holds it open.
void relay_host_lines(platform::UniqueFd stream, platform::UniqueFd exit_fd, const ExtHostEmitter& emitter);

}  // namespace zuvo::exthost
