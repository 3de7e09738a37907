// Small text helpers shared across subsystems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuvo {

// Space and tab: the optional white space around HTTP header values and list items.
inline constexpr std::string_view kSpaceTab = " \t";
// Space, tab and the line ends.
inline constexpr std::string_view kSpaceTabLineEnds = " \t\r\n";

// `text` without any of the bytes of `set` at either end.
constexpr std::string_view trim_any(std::string_view text, std::string_view set) {
  auto start = text.find_first_not_of(set);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(set) - start + 1);
}

// Space, tab, LF, VT, FF or CR.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without ASCII white space (space, tab, CR, LF, VT, FF) at either end. Looked at byte by
// byte from each end: it runs on every line an agent writes, whose ends are rarely more than a line
// feed.
constexpr std::string_view trim_ascii_space(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && is_ascii_space(text[start])) ++start;
  while (end > start && is_ascii_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// `c` in lower case when it is an ASCII capital; every other byte as it is.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy of `text` with its ASCII capitals in lower case; other bytes, UTF-8 included, stay.
std::string ascii_lower(std::string_view text);

// Equal when ASCII letters are compared without regard to case; other bytes must match exactly.
constexpr bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// `text` without the slashes at its end, so that "/a/b/" and "/a/b" compare equal; "/" becomes "".
constexpr std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first `count` characters (code points) of `text`, cut between characters; an invalid byte
// counts as one character and is kept as it is.
std::string first_chars(std::string_view text, std::size_t count);

// `text` in double quotes with quotes, backslashes and control characters escaped (invalid bytes
// as U+FFFD), as error messages show a name or key that may hold anything.
std::string quoted_text(std::string_view text);

// `text` without its control characters (C0, DEL and C1; invalid bytes as U+FFFD), for a line the
// system shows outside the page, such as the window's title.
std::string without_controls(std::string_view text);

// The lines of `text`, each without its line feed and a carriage return before it; no empty last
// line for a text that ends in a line feed.
std::vector<std::string_view> split_lines(std::string_view text);

// The parts with `separator` between each two, as for a list of names in a message.
template <typename Texts>
std::string joined(const Texts& parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const auto& part : parts) {
    if (!first) out.append(separator);
    first = false;
    out.append(part);
  }
  return out;
}

// The first line of `text` (lines end at a line feed) that `trim` leaves with something in it, as
// `trim` leaves it; empty when every line is blank.
template <typename Trim>
constexpr std::string_view first_filled_line(std::string_view text, Trim trim) {
  while (true) {
    auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    if (!line.empty() || end == std::string_view::npos) return line;
    text.remove_prefix(end + 1);
  }
}

// Compares two secrets in time independent of where they differ.
bool secret_equal(std::string_view a, std::string_view b);

}  // namespace zuvo
