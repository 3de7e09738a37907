// Handing a web address to the desktop's default browser.
#pragma once

#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::filesystem {

// Only http and https addresses (scheme in any case) of at most 2048 bytes with no white space,
// control character or double quote; anything else is InvalidInput "refusing to open: <url>".
Status check_web_address(std::string_view url);

// check_web_address, then the default handler for the address's scheme through GIO; the address
// travels as one argument, never through a shell. Io "could not open the browser: <reason>".
Status open_in_browser(std::string_view url);

}  // namespace zuvo::filesystem
