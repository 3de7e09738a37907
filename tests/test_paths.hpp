// Where this checkout's sources and its built program are. The values are compiled once, in a
// source file CMake writes into the build folder: in a header they would make every test object
// that includes it differ between checkouts, and miss the compiler cache in each new clone.
#pragma once

#include <string>

namespace zuvo::testing {

const std::string& source_dir();
const std::string& binary_path();

}  // namespace zuvo::testing

#define ZUVO_SOURCE_DIR (::zuvo::testing::source_dir())
#define ZUVO_BINARY_PATH (::zuvo::testing::binary_path())
