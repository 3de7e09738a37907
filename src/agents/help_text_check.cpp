#include "agents/help_text_check.hpp"

#include "common/text.hpp"

namespace zuvo::agents {

namespace {

constexpr std::size_t kOptionIndentMax = 7;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Lines end at a line feed; a carriage return just before it belongs to the line end.
std::vector<std::string_view> split_help_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string join_words(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at])) ++at;
    auto start = at;
    while (at < text.size() && !is_space(text[at])) ++at;
    if (at > start) {
      if (!out.empty()) out.push_back(' ');
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> fragments;
  while (true) {
    auto end = text.find(separator);
    fragments.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return fragments;
    text.remove_prefix(end + 1);
  }
}

// The text after the first `opening` up to the first `closing` after it (to the end without one).
std::optional<std::string_view> after_marker(std::string_view text, std::string_view opening, char closing) {
  auto start = text.find(opening);
  if (start == std::string_view::npos) return std::nullopt;
  auto rest = text.substr(start + opening.size());
  return rest.substr(0, rest.find(closing));
}

std::optional<std::vector<std::string>> commander_choices(std::string_view joined) {
  auto inside = after_marker(joined, "(choices:", ')');
  if (!inside) return std::nullopt;
  auto part = inside->substr(0, inside->find("default:"));
  auto fragments = split(part, '"');
  std::vector<std::string> values;
  for (std::size_t i = 1; i < fragments.size(); i += 2) values.emplace_back(fragments[i]);
  if (values.empty()) return std::nullopt;
  return values;
}

std::optional<std::vector<std::string>> clap_short_choices(std::string_view joined) {
  auto inside = after_marker(joined, "[possible values:", ']');
  if (!inside) return std::nullopt;
  std::vector<std::string> values;
  for (auto fragment : split(*inside, ',')) {
    auto value = trim_ascii_space(fragment);
    if (!value.empty()) values.emplace_back(value);
  }
  return values;  // possibly empty: the option then accepts nothing this check knows
}

std::optional<std::vector<std::string>> clap_long_choices(std::string_view description) {
  if (description.find("Possible values:") == std::string_view::npos) return std::nullopt;
  std::vector<std::string> values;
  for (auto line : split_help_lines(description)) {
    auto trimmed = trim_ascii_space(line);
    if (!trimmed.starts_with("- ")) continue;
    auto rest = trimmed.substr(2);
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    auto value = trim_ascii_space(rest.substr(0, colon));
    if (!value.empty() && is_choice_word(value)) values.emplace_back(value);
  }
  if (values.empty()) return std::nullopt;
  return values;
}

std::optional<std::vector<std::string>> grouped_choices(std::string_view joined) {
  std::size_t from = 0;
  while (true) {
    auto open = joined.find('(', from);
    if (open == std::string_view::npos) return std::nullopt;
    auto close = joined.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    auto fragments = split(joined.substr(open + 1, close - open - 1), ',');
    std::vector<std::string> values;
    for (auto fragment : fragments) {
      auto value = trim_ascii_space(fragment);
      if (!is_choice_word(value)) break;
      values.emplace_back(value);
    }
    if (values.size() >= 2 && values.size() == fragments.size()) return values;
    from = close + 1;
  }
}

bool is_option_line(std::string_view line) {
  auto indent = line.find_first_not_of(" \t");
  if (indent == std::string_view::npos || indent > kOptionIndentMax) return false;
  auto trimmed = trim_ascii_space(line);
  if (trimmed.size() < 2 || trimmed[0] != '-') return false;
  char second = trimmed[1];
  return second == '-' || is_ascii_digit(second) || is_letter(second);
}

}  // namespace

bool is_choice_word(std::string_view text) {
  if (text.empty() || !is_letter(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!is_letter(c) && !is_ascii_digit(c) && c != '-' && c != '_') return false;
  }
  return true;
}

std::string strip_terminal_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      i = end;  // the final byte (or the end of an unfinished sequence) is dropped too
    }
  }
  return out;
}

void parse_help_choices(HelpOptions& options, std::vector<std::string>& names, std::string& description) {
  auto joined = join_words(description);
  std::optional<std::vector<std::string>> values = commander_choices(joined);
  if (!values) {
    if (auto clap_values = clap_short_choices(joined)) {
      values = std::move(clap_values);
    } else {
      values = clap_long_choices(description);
      if (!values) values = grouped_choices(joined);
    }
  }
  for (const auto& name : names) options[name] = values;
  names.clear();
  description.clear();
}

HelpOptions read_help_options(std::string_view raw) {
  auto text = strip_terminal_escapes(raw);
  HelpOptions options;
  std::vector<std::string> names;
  std::string description;
  for (auto line : split_help_lines(text)) {
    auto trimmed = trim_ascii_space(line);
    if (trimmed.empty()) {
      description.push_back('\n');
    } else if (is_option_line(line)) {
      parse_help_choices(options, names, description);
      auto gap = trimmed.find("  ");
      auto name_part = trimmed.substr(0, gap);
      for (auto comma_item : split(name_part, ',')) {
        for (auto fragment : split(comma_item, ' ')) {
          if (fragment.size() > 2 && fragment.starts_with("--")) names.emplace_back(fragment);
        }
      }
      description = std::string(trimmed.substr(name_part.size())) + "\n";
    } else if (!is_space(line.front())) {
      parse_help_choices(options, names, description);
    } else if (!names.empty()) {
      description.append(trimmed).push_back('\n');
    }
  }
  parse_help_choices(options, names, description);
  return options;
}

}  // namespace zuvo::agents
