// The length of a value's compact JSON text (as dump() writes it), counted without building it:
// a size limit on a value that is sent on anyway needs no copy of its text.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace zuvo {

// Throws as dump() does (a string that is not UTF-8).
std::size_t json_text_size(const nlohmann::json& value);

}  // namespace zuvo
