// libFuzzer target for the office XML reading: the tokenizer must end on any input, and attribute
// lookup and entity decoding must stay within their input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chat_files/office_xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zuvo::chat_files::XmlTokenizer tokens(input);
  // Each token consumes at least one byte, so more tokens than bytes means a loop.
  std::size_t count = 0;
  for (auto token = tokens.next(); token.kind != zuvo::chat_files::XmlToken::Kind::Eof; token = tokens.next()) {
    if (++count > size) __builtin_trap();
    if (token.kind == zuvo::chat_files::XmlToken::Kind::Start) {
      (void)zuvo::chat_files::xml_attribute(token.attributes, "r:id");
      (void)zuvo::chat_files::xml_attribute(token.attributes, "w:val");
    }
  }
  (void)zuvo::chat_files::xml_unescape(input);
  return 0;
}
