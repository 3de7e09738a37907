// The rules for the name of a new file or folder. They are the program's own rules on every
// platform (Windows' device names and trailing dots included), so a workspace stays portable.
#include <array>
#include <fmt/format.h>

#include "common/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::workspace {

namespace {


// Besides control characters, these are the path separator and the characters Windows does not
// allow in names.
bool is_forbidden(char32_t c) {
  return is_control(c) || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
         c == '\\' || c == '|';
}

std::string escaped(char32_t c) {
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  if (is_control(c)) return fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  std::string out;
  append_utf8(out, c);
  return out;
}

// Only the part before the first dot counts, in any ASCII case: "con.tar.gz" is refused, while
// "console" and "com0" pass.
bool is_device_name(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (auto& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (auto word : plain) {
    if (stem == word) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace

// Returns the first rule broken, as an error that quotes the name; success is the empty Status.
Status file_name_check(std::string_view name) {
  auto refuse = [&](std::string_view reason) {
    return fail(CommandError::invalid_input(fmt::format("invalid name '{}': {}", name, reason)));
  };
  auto chars = code_points(name);
  // Starts true, so an empty name counts as blank too. This test must stay ahead of name.back()
  // below, which needs at least one byte.
  bool blank = true;
  for (auto c : chars) blank = blank && is_unicode_space(c);
  if (blank) return refuse("name is empty");
  if (name == "." || name == "..") return refuse("reserved name");
  // Counts bytes, not characters: 128 letters of two bytes each make 256 and are refused.
  if (name.size() > 255) return refuse("longer than 255 bytes");
  for (auto c : chars) {
    if (is_forbidden(c)) return refuse("contains '" + escaped(c) + "'");
  }
  // Also catches names made only of dots, such as "...".
  if (name.back() == ' ' || name.back() == '.') return refuse("ends with a space or dot");
  if (is_device_name(name)) return refuse("reserved device name on Windows");
  return {};
}

}  // namespace zuvo::workspace
