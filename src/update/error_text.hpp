// The user's message for an error of the check, the download, the signature or the install.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::update {

// Rules tried in order on an ASCII lower-case copy of `error`: no update information, the
// signature, no connection, then anything else; `host` is the update server's host name.
std::string update_error_text(std::string_view error, std::string_view host);

// The host of an address ("https://user@host:port/path" gives "host"); empty when there is none.
std::string url_host(std::string_view url);

}  // namespace zuvo::update
