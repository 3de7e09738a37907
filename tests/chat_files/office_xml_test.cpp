// The tolerant XML tokenizer, attribute lookup and entity decoding under office text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_files/office_xml.hpp"

namespace zuvo::chat_files {
namespace {

// Tokens written compactly: <name attrs/> for starts, </name> for ends, "text" for texts.
std::vector<std::string> tokens_of(std::string_view xml) {
  std::vector<std::string> out;
  XmlTokenizer tokenizer(xml);
  // The loop condition stops on Eof, so the Eof case in the switch is never reached and the end of
  // input adds nothing to the list.
  for (auto token = tokenizer.next(); token.kind != XmlToken::Kind::Eof; token = tokenizer.next()) {
    switch (token.kind) {
      case XmlToken::Kind::Start:
        // The bar shows where the name ends and the raw attribute text begins. For <c r="A1" />
        // the attributes keep both blanks, while the closing slash shows up only as self_closing.
        out.push_back("<" + std::string(token.name) + "|" + std::string(token.attributes) + (token.self_closing ? "/>" : ">"));
        break;
      case XmlToken::Kind::End: out.push_back("</" + std::string(token.name) + ">"); break;
      case XmlToken::Kind::Text: out.push_back("\"" + token.text + "\""); break;
      case XmlToken::Kind::Eof: break;
    }
  }
  return out;
}

TEST(OfficeXml, Tokenizer) {
  using V = std::vector<std::string>;
  // Broken input has a fixed result: an unclosed CDATA section gives the rest as text, while an
  // unclosed comment or tag gives no token. A tag ends at the first '>' even inside quotes, so
  // v="a>b" is split there. Entities are decoded in plain text but kept as written in CDATA.
  const std::pair<std::string, V> cases[] = {
      {"<w:p a=\"1\">x</w:p>", {"<w:p| a=\"1\">", "\"x\"", "</w:p>"}},
      {"<a:br/>", {"<a:br|/>"}},
      {"<c r=\"A1\" />", {"<c| r=\"A1\" />"}},
      {"</ x >", {"</x>"}},
      {"< /x >", {"<| /x >"}},
      {"<>", {"<|>"}},
      {"  ", {"\"  \""}},
      {"<![CDATA[a<b&amp;]]>z", {"\"a<b&amp;\"", "\"z\""}},
      {"<![CDATA[open", {"\"open\""}},
      {"a<!-- <t>x</t> -->b", {"\"a\"", "\"b\""}},
      {"<?xml version=\"1.0\"?><!DOCTYPE x><r/>", {"<r|/>"}},
      {"<!-- never closed <t>", {}},
      {"x<t attr=\"a", {"\"x\""}},
      {"<t v=\"a>b\">c", {"<t| v=\"a>", "\"b\">c\""}},
      {"&lt;p&gt;", {"\"<p>\""}},
  };
  for (const auto& [xml, expected] : cases) EXPECT_EQ(tokens_of(xml), expected) << xml;
}

TEST(OfficeXml, Attributes) {
  // The whole name has to match, so neither r:id nor xid answers for id, and id=3 inside a quoted
  // value is passed over. An unquoted value is skipped and the search goes on to the next id; a
  // value with no closing quote gives nullopt.
  const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
      {" w:val=\"Heading2\"", "w:val", "Heading2"},
      {" a = 'x&amp;y'", "a", "x&y"},
      {" Target=\"/xl/a.xml\" Id=\"rId1\"", "Id", "rId1"},
      {" r:id=\"rId1\" id=\"no\"", "id", "no"},
      {" xid=\"1\" id=\"2\"", "id", "2"},
      {" name=\"id=3\" id=\"4\"", "id", "4"},
      {" id=x id=\"5\"", "id", "5"},
      {" id=\"open", "id", std::nullopt},
      {" id=", "id", std::nullopt},
      {" other=\"1\"", "id", std::nullopt},
      {"id=\"first\"", "id", "first"},
  };
  for (const auto& [attributes, name, value] : cases) EXPECT_EQ(xml_attribute(attributes, name), value) << attributes;
}

TEST(OfficeXml, Entities) {
  // What can't be decoded stays as written: surrogates, code points above 0x10FFFF, unknown names
  // and empty numbers. 4294967296 is 2^32, which would wrap to 0 in 32 bits. Decoding is a single
  // pass, so &amp;lt; ends as &lt; and not as <.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#65;&#X42;&#x+43;&#+68;", "ABCD"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#4294967296;", "&#4294967296;"},
      {"&nbsp;", "&nbsp;"},
      {"&amp;lt;", "&lt;"},
      {"&#000000065;", "A"},               // ';' is the 12th byte
      {"&#0000000065;", "&#0000000065;"},  // the 13th: too far
      {"a & b", "a & b"},
      {"&&amp;", "&&"},
      {"&#;&#x;", "&#;&#x;"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(xml_unescape(text), decoded) << text;
}

}  // namespace
}  // namespace zuvo::chat_files
