// The web-view file server: a small HTTP/1.1 server on the loopback interface that answers GET and
// HEAD for hosts "<label>.localhost:<port>", hands the label and the path to a handler and streams
// the handler's file with byte ranges. It accepts on the shared loopback listener and runs until its
// owner drops it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/unique_fd.hpp"
#include "runtime/loopback_listener.hpp"

namespace zuvo::media {

struct FileBody {
  platform::UniqueFd fd;   // opened and checked by the handler; the server reads this and nothing else
  std::uint64_t size = 0;  // measured by the handler; exactly this much (or a range of it) is sent
};

struct WebResponse {
  std::uint16_t status = 200;
  std::string content_type;
  std::variant<std::string, FileBody> body;
};

// Called concurrently from the connection threads; every outcome is an answer.
using RequestHandler = std::function<WebResponse(std::string_view label, std::string_view path)>;

struct WebviewServerOptions {
  std::chrono::milliseconds receive_timeout{60000};
  // A client that stops reading is cut off after this long without progress.
  std::chrono::milliseconds send_timeout{30000};
  std::size_t max_connections = 256;
  // A connection whose whole first request head has not come is closed to make room for a new one
  // when this many wait (or every place is taken), and in any case after the time-out.
  std::size_t max_waiting = 128;
  std::chrono::milliseconds first_request_timeout{5000};
  // With cross-origin headers, the one page origin whose scripts may read the answers
  // (Access-Control-Allow-Origin); empty: none may.
  std::string page_origin;
};

// Listens on 127.0.0.1 (and [::1] with the same port when possible). Dropping the listener stops
// accepting and closes the connections that have not sent a whole request head; the ones being
// served run to their end. Failure: the system's text.
std::expected<std::unique_ptr<loopback::LoopbackListener>, std::string> webview_http_start(
    RequestHandler handler, bool cross_origin, WebviewServerOptions options = {});

// 413 "too large", for files a handler refuses to stream for their size.
WebResponse media_too_large();

WebResponse text_response(std::uint16_t status, std::string text);

}  // namespace zuvo::media
