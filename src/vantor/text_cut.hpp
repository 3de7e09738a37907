// Cutting a title or an owner text to a number of characters, marking the cut with "…".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::vantor {

// More than `limit` characters become the first `limit` - 1 and "…"; shorter texts stay as they are.
std::string truncate_chars(std::string_view text, std::size_t limit);

}  // namespace zuvo::vantor
