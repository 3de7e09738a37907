// Turns raw output bytes into UTF-8 text without ever splitting a character: an unfinished
// character at the end of a read waits for the next read; invalid bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::terminals {

// `bytes` as text, every invalid sequence (an unfinished one at the end too) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

class Utf8Chunker {
 public:
  // The text that can be sent now (maybe empty); keeps at most 3 bytes of an unfinished character.
  std::string push(std::string_view bytes);
  // End of stream: whatever is pending, made valid.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace zuvo::terminals
