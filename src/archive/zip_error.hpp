// libzip's own text for one of its error codes.
#pragma once

#include <string>

namespace zuvo::archive {

std::string zip_error_text(int code);

}  // namespace zuvo::archive
