/*
 * Checks labels, ids and relative paths by plain text rules, without touching the file system.
 * Paths take two steps: check_relative_path decides whether the text may be used, and
 * join_relative later splits it by the same separators and builds the real path.
 */
#include "plugins/text_rules.hpp"

#include <vector>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::plugins {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> path_names(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Runs one step past the end so that the last name is also stored. Empty names are skipped:
  // "a//b/" gives "a" and "b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

Status check_one_line(std::string_view label, std::string_view value, std::size_t max_chars) {
  auto codes = code_points(value);
  // Starts true, so an empty value counts as blank and is refused with the same message.
  bool blank = true;
  bool controls = false;
  for (char32_t c : codes) {
    blank = blank && is_unicode_space(c);
    controls = controls || is_control(c);
  }
  if (blank || codes.size() > max_chars || controls) {
    return fail(CommandError::invalid_input(std::string(label) + " must be 1 to " + std::to_string(max_chars) +
                                            " characters on one line"));
  }
  return {};
}

bool is_plugin_id(std::string_view id) {
  // The size test comes before front() and back(), which need at least one character.
  if (id.empty() || id.size() > 64 || id.front() < 'a' || id.front() > 'z' || id.back() == '.') return false;
  if (id.find("..") != std::string_view::npos) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '.' || c == '-')) return false;
  }
  return true;
}

bool is_contribution_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' || c == '-')) return false;
  }
  return true;
}

Result<std::string> check_relative_path(std::string_view relative) {
  auto refuse = [&] { return fail(CommandError::invalid_input(quoted_text(relative) + " is not a path inside the plugin")); };
  if (relative.empty() || relative.size() > 500) return refuse();
  // Drive letters, shares and device prefixes are refused on every system, so one plugin folder
  // means the same everywhere.
  if (is_separator(relative.front())) return refuse();
  // Catches "C:x" as well as "C:\x", since neither begins with a separator.
  if (relative.size() >= 2 && is_ascii_letter(relative[0]) && relative[1] == ':') return refuse();
  auto names = path_names(relative);
  // Only a leading "." is refused; in "a/./b" it passes here and join_relative drops it.
  if (names.empty() || names.front() == ".") return refuse();
  for (auto name : names) {
    // Whole names are compared, so "a..b" is accepted.
    if (name == "..") return refuse();
  }
  return std::string(relative);
}

// Does not look for "..", so the text must have passed check_relative_path first. Names are
// appended one at a time, so a leading separator cannot make the result replace `folder`.
std::filesystem::path join_relative(const std::filesystem::path& folder, std::string_view relative) {
  auto out = folder;
  for (auto name : path_names(relative)) {
    if (name != ".") out /= std::string(name);
  }
  return out;
}

}  // namespace zuvo::plugins
