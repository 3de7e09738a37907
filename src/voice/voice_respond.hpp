// The receiver's own answer: status, Content-Type only with a body, Content-Length, Connection:
// close and nothing else; then the sending side shut and what the client still sends drained.
#pragma once

#include <string_view>

#include "common/boost.hpp"

namespace zuvo::voice {

void voice_respond(boost::asio::ip::tcp::socket& socket, std::string_view status, std::string_view body = {});

}  // namespace zuvo::voice
