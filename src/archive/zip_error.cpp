/*
 * Turns a libzip error code into text, copied before the zip_error_t behind it is finalized.
 */
#include "archive/zip_error.hpp"

#include <zip.h>

namespace zuvo::archive {

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace zuvo::archive
