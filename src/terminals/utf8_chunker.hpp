// Turns raw output bytes into UTF-8 text without ever splitting a character: an unfinished
// character at the end of a read waits for the next read; invalid bytes become U+FFFD. Streaming is
// the reason this is not just repair_utf8: only the complete part of each read is converted.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::terminals {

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
