// A tool server reached over the protocol's streamable HTTP transport, on libcurl: one POST per
// message on a thread of its own, answered as JSON or as an event stream; the session id and the
// protocol version sent back; DELETE on close. No redirect is followed, no stream is opened for the
// server's own messages, and a post that is still running when the connection closes is ended.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/transport.hpp"

namespace zuvo::tools {

inline constexpr std::string_view kUserAgent = "ZUVOFORGE/0.17.2";

struct HttpState {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  TransportSink on_event;
  std::mutex session_mutex;
  std::optional<std::string> session_id;
  std::mutex version_mutex;
  std::optional<std::string> protocol_version;
  std::atomic<bool> closed{false};
};

class HttpTransport final : public McpTransport {
 public:
  explicit HttpTransport(std::shared_ptr<HttpState> state) : state_(std::move(state)) {}
  ~HttpTransport() override { close(); }

  Status send(const nlohmann::json& message) override;
  void set_protocol_version(const std::string& version) override;
  void close() override;
  std::optional<std::uint32_t> pid() const override { return std::nullopt; }

 private:
  std::shared_ptr<HttpState> state_;
};

// InvalidInput "the server URL must start with http:// or https://" for any other address.
// A header value holds no CR, LF or NUL: any of them would end the header and start another.
bool header_value_allowed(std::string_view value);
// InvalidInput "the value of the header <name> cannot contain a line break or NUL".
CommandError header_value_refused(std::string_view name);

Result<std::shared_ptr<HttpTransport>> http_connect(std::string_view url,
                                                    std::vector<std::pair<std::string, std::string>> headers,
                                                    TransportSink on_event);

// One post, on the calling thread; its outcome arrives as events.
void http_post(const std::shared_ptr<HttpState>& state, const nlohmann::json& message);

}  // namespace zuvo::tools
