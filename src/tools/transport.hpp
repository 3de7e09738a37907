// One connection to a tool server, whatever carries it, and what it hands to its client.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "common/json_depth.hpp"

namespace zuvo::tools {

// Why the HTTP transport could not deliver one request.
struct RequestFailure {
  enum class Kind { Refused, SessionEnded, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // empty for SessionEnded
  std::string display() const;
};

struct TransportMessage {
  nlohmann::json value;
};
struct TransportLog {
  std::string line;
};
struct TransportRequestFailed {
  RequestFailure failure;
  nlohmann::json id;
};
struct TransportClosed {
  std::string reason;
};
using TransportEvent = std::variant<TransportMessage, TransportLog, TransportRequestFailed, TransportClosed>;

// Called on the transport's own threads, never under one of its locks.
using TransportSink = std::function<void(TransportEvent)>;

class McpTransport {
 public:
  virtual ~McpTransport() = default;
  // Hands the message over without waiting for an answer.
  virtual Status send(const nlohmann::json& message) = 0;
  virtual void set_protocol_version(const std::string& version) = 0;
  // Only the first call acts; never waits for the server.
  virtual void close() = 0;
  // Reads the server's messages on the calling thread, handing them to the sink as its own threads
  // would, until `answered` holds or `deadline` passes: a caller that waits for an answer takes it
  // itself instead of being woken by the thread that read it. False when the transport does not
  // read this way, or stops reading here (the deadline, the end of the output).
  virtual bool read_until(const std::function<bool()>& answered, std::chrono::steady_clock::time_point deadline) {
    (void)answered;
    (void)deadline;
    return false;
  }
  virtual std::optional<std::uint32_t> pid() const = 0;
};

// Why a connection ends when the server sends a message nested more levels deep than the program
// reads (copying or writing such a value out would overflow a thread's stack).
inline constexpr std::string_view kMessageTooDeep = "protocol error: a message is nested more than 512 levels deep";
static_assert(kJsonDepthMax == 512, "kMessageTooDeep names the limit");

// At most 2000 bytes, cut at a character boundary with "…" appended.
std::string log_line_cut(std::string_view text);
// An array gives one Message per object element; any other value one Message.
void deliver_incoming(nlohmann::json value, const TransportSink& sink);

}  // namespace zuvo::tools
