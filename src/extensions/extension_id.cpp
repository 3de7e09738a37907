/*
 * Splits an extension id into its two parts and percent-encodes text for URLs. split_extension_id
 * trims, cuts, then checks both halves with the chunk helpers, and every refusal gives the same
 * error. An accepted id holds no path separator and no empty chunk, which extension_dir relies on
 * when it uses the id as a folder name.
 */
#include "extensions/extension_id.hpp"

#include "common/unicode_text.hpp"

namespace zuvo::extensions {

namespace {

constexpr std::size_t kIdPartMax = 128;

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool well_formed_chunk(std::string_view chunk) {
  if (chunk.empty()) return false;
  for (char c : chunk) {
    if (!id_char(c)) return false;
  }
  return true;
}

// Each pass checks the chunk up to the next dot, so "a.b" passes while "a..b" and "a." fail on an
// empty chunk.
bool well_formed_name(std::string_view name) {
  if (name.empty() || name.size() > kIdPartMax) return false;
  std::size_t start = 0;
  while (true) {
    auto dot = name.find('.', start);
    if (!well_formed_chunk(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<ExtensionId> split_extension_id(std::string_view id) {
  std::string trimmed = trimmed_text(id);
  auto dot = trimmed.find('.');
  auto refused = [&] { return fail(CommandError::invalid_input("not an extension id: " + std::string(id))); };
  if (dot == std::string::npos) return refused();
  // Both views point into `trimmed`, so the parts are copied into strings on return.
  std::string_view ns(trimmed.data(), dot);
  std::string_view name = std::string_view(trimmed).substr(dot + 1);
  if (ns.size() > kIdPartMax || !well_formed_chunk(ns) || !well_formed_name(name)) return refused();
  return ExtensionId{std::string(ns), std::string(name)};
}

std::string encode_url_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps the shift below from giving a negative index: byte 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace zuvo::extensions
