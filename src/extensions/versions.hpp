// The order of version texts: numeric core chunks ("1.10" after "1.9"), then a release after its
// pre-releases, pre-release suffixes byte by byte.
#pragma once

#include <compare>
#include <string_view>

namespace zuvo::extensions {

std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace zuvo::extensions
