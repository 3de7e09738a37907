// The XML reading under office text: a tolerant tokenizer that never fails, attribute lookup and
// entity decoding. Names are compared as written (`w:p`, `r:id`); no namespaces, no validation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::chat_files {

struct XmlToken {
  enum class Kind { Start, End, Text, Eof };
  Kind kind = Kind::Eof;
  std::string_view name;        // start and end tags
  bool self_closing = false;    // start tags
  std::string_view attributes;  // start tags: the body after the name, without a final '/'
  std::string text;             // text tokens, entities decoded (CDATA as written)
};

class XmlTokenizer {
 public:
  explicit XmlTokenizer(std::string_view input) : input_(input) {}
  // The next token; Eof at the end and at an unterminated tag.
  XmlToken next();

 private:
  std::string_view input_;
  std::size_t pos_ = 0;
};

// The decoded value of `name` in a tag's attribute text, when it stands after white space (or at
// the start) and is followed by '=' and a quoted value.
std::optional<std::string> xml_attribute(std::string_view attributes, std::string_view name);
// The five named references and numeric ones that give a Unicode scalar value; a reference counts
// only when its ';' lies within 12 bytes of its '&'. Anything else stays as written.
std::string xml_unescape(std::string_view text);

}  // namespace zuvo::chat_files
