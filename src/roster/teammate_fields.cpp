/*
 * Cleans and checks the text fields of a teammate, returning the form to store or an InvalidInput
 * error. Each check decodes to UTF-32 first, so limits count characters rather than bytes, and
 * encodes back to UTF-8 at the end. Trimming comes before the limits, so surrounding space does
 * not use up the allowance.
 */
#include "roster/teammate_fields.hpp"

#include <algorithm>
#include <vector>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::roster {

namespace {

bool has_char(std::u32string_view text, auto&& refused) {
  for (char32_t c : text) {
    if (refused(c)) return true;
  }
  return false;
}

}  // namespace

Result<std::string> check_single_line(std::string_view value, std::string_view label, std::size_t limit,
                                      bool required) {
  auto chars = to_u32(value);
  auto trimmed = trim(chars);
  const std::string name(label);
  // When the value is not required, an empty one passes the remaining checks and comes back as "".
  if (required && trimmed.empty()) return fail(CommandError::invalid_input(name + " is required"));
  if (trimmed.size() > limit) {
    return fail(CommandError::invalid_input(name + " is longer than " + std::to_string(limit) + " characters"));
  }
  if (has_char(trimmed, [](char32_t c) { return is_control(c); })) {
    return fail(CommandError::invalid_input(name + " must be a single line without control characters"));
  }
  return to_utf8(trimmed);
}

Result<std::string> check_brief(std::string_view value) {
  auto chars = to_u32(value);
  std::u32string lines;
  lines.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Only a CR directly before an LF is dropped, so "a\r\nb" counts as three characters. A lone
    // CR inside the text stays and is refused below as a control character.
    if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
    lines.push_back(chars[i]);
  }
  auto trimmed = trim(lines);
  if (trimmed.size() > kBriefMaxChars) {
    return fail(CommandError::invalid_input("the brief is longer than " + std::to_string(kBriefMaxChars) +
                                            " characters"));
  }
  if (has_char(trimmed, [](char32_t c) { return is_control(c) && c != U'\t' && c != U'\n'; })) {
    return fail(CommandError::invalid_input("the brief contains control characters"));
  }
  return to_utf8(trimmed);
}

Result<std::string> normalize_teammate_folder(std::string_view folder) {
  auto chars = to_u32(folder);
  std::u32string path(trim(chars));
  // Done before the checks below, so a leading backslash is refused just like a leading slash.
  std::ranges::replace(path, U'\\', U'/');
  const std::string given(folder);
  if (path.starts_with(U'/') || path.find(U':') != std::u32string::npos) {
    return fail(CommandError::invalid_input("the folder must be relative to the workspace root: " + given));
  }
  std::u32string joined;
  std::size_t start = 0;
  // `<=` allows a last round on the empty part after a final slash, which is skipped. An empty
  // path makes one such round and gives "".
  while (start <= path.size()) {
    auto end = std::min(path.find(U'/', start), path.size());
    // Each part is trimmed before it is compared, so " .. " is still recognised as "..". For
    // example, "a/./ b" becomes "a/b".
    auto part = trim(std::u32string_view(path).substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == U".") continue;
    if (part == U"..") {
      return fail(CommandError::invalid_input("the folder must stay inside the workspace: " + given));
    }
    if (has_char(part, [](char32_t c) { return is_control(c) || std::u32string_view(U"<>\"|?*").contains(c); })) {
      return fail(CommandError::invalid_input("not a valid folder name: " + to_utf8(part)));
    }
    if (!joined.empty()) joined += U'/';
    joined += part;
  }
  // Measured on the rebuilt path, so dropped parts and repeated slashes do not count towards the
  // limit.
  if (joined.size() > kFolderMaxChars) return fail(CommandError::invalid_input("the folder path is too long"));
  return to_utf8(joined);
}

}  // namespace zuvo::roster
