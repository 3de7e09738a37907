// Extension ids ("namespace.name") and the encoding of URL segments.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/command_error.hpp"

namespace zuvo::extensions {

struct ExtensionId {
  std::string ns;
  std::string name;
};

// Trims Unicode white space, splits at the first "."; the namespace is 1 to 128 bytes of ASCII
// letters, digits, "-" and "_", the name 1 to 128 bytes of dot-separated non-empty chunks of the
// same. InvalidInput "not an extension id: {}" naming the id as passed.
Result<ExtensionId> split_extension_id(std::string_view id);

// Percent-encodes every byte but ASCII letters, digits and "-._~", in upper-case hexadecimal.
std::string encode_url_segment(std::string_view text);

}  // namespace zuvo::extensions
