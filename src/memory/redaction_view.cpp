#include "memory/redaction_view.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::memory {

namespace {

bool default_ignorable(char32_t c) {
  return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// Cyrillic and Greek letters drawn like Latin ones, the way keys are disguised: NFKC keeps them.
constexpr std::array<std::pair<char32_t, char>, 44> kLookAlikes = {{
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'}, {0x039A, 'K'},
    {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'}, {0x03A5, 'Y'}, {0x03A7, 'X'},
    {0x03BF, 'o'}, {0x0405, 'S'}, {0x0406, 'I'}, {0x0408, 'J'}, {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'},
    {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'}, {0x041E, 'O'}, {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'},
    {0x0425, 'X'}, {0x0430, 'a'}, {0x0435, 'e'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'}, {0x0443, 'y'},
    {0x0445, 'x'}, {0x0455, 's'}, {0x0456, 'i'}, {0x0458, 'j'}, {0x04BB, 'h'}, {0x0501, 'd'}, {0x051B, 'q'},
    {0x051D, 'w'}, {0x04CF, 'l'},
}};

std::optional<char> look_alike(char32_t c) {
  for (const auto& [from, to] : kLookAlikes) {
    if (from == c) return to;
  }
  return std::nullopt;
}

// The code point of a "\uXXXX" escape at `at`, surrogates excluded.
std::optional<char32_t> escape_at(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  char32_t code = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_value(text[i]);
    if (digit < 0) return std::nullopt;
    code = code * 16 + static_cast<char32_t>(digit);
  }
  if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
  return code;
}

void append_nfkc(std::string& out, char32_t c, const icu::Normalizer2* nfkc) {
  if (c < 0x80 || !nfkc) {
    append_utf8(out, c);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString folded = nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
  if (U_FAILURE(status)) {
    append_utf8(out, c);
    return;
  }
  folded.toUTF8String(out);
}

}  // namespace

RedactionView redaction_view(std::string_view original) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) nfkc = nullptr;
  RedactionView view;
  view.text.reserve(original.size());
  view.from.reserve(original.size());
  view.to.reserve(original.size());
  for (std::size_t at = 0; at < original.size();) {
    char32_t code;
    std::size_t length;
    if (auto escaped = escape_at(original, at)) {
      code = *escaped;
      length = 6;
    } else {
      auto decoded = decode_utf8_at(original, at);
      code = decoded.valid ? decoded.code : U'\uFFFD';
      length = std::max<std::size_t>(decoded.length, 1);
    }
    if (!default_ignorable(code)) {
      if (auto latin = look_alike(code)) {
        view.text.push_back(*latin);
      } else {
        append_nfkc(view.text, code, nfkc);
      }
      view.from.resize(view.text.size(), at);
      view.to.resize(view.text.size(), at + length);
    }
    at += length;
  }
  return view;
}

}  // namespace zuvo::memory
