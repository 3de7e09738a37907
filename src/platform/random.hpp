// Secrets drawn from the system's random generator.
#pragma once

#include <string>

namespace zuvo::platform {

// A random version-4 UUID written as 32 lowercase hexadecimal digits without hyphens.
std::string random_uuid_hex();

}  // namespace zuvo::platform
