// One connection of the web-view file server: reads request heads, answers them in order, and
// decides when the connection ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/webview_server.hpp"

namespace zuvo::media {

struct WebviewServer {
  RequestHandler handler;
  bool cross_origin = false;
  WebviewServerOptions options;
};

// A header line split at its first colon: the name trimmed and lower-cased, the value trimmed.
std::optional<std::pair<std::string, std::string>> parse_header_line(std::string_view line);

// Serves `socket`, reached at `port`, until the connection ends; the caller closes it. Never throws.
void media_server_conn(const WebviewServer& server, int socket, std::uint16_t port);

}  // namespace zuvo::media
