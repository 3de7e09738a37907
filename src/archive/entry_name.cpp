#include "archive/entry_name.hpp"

#include <vector>

namespace zuvo::archive {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A leading separator is a root (or, doubled, a network share); a letter and a colon a drive.
bool has_prefix(std::string_view name) {
  if (!name.empty() && is_separator(name.front())) return true;
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

std::vector<std::string_view> components_of(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Resolves "." and ".." lexically; nothing when a ".." would climb above the start. Lexical
// resolution is exact here because the unpacker never creates links.
std::optional<std::vector<std::string_view>> resolved(const std::vector<std::string_view>& parts) {
  std::vector<std::string_view> kept;
  for (auto part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return kept;
}

}  // namespace

std::optional<std::string> entry_target(std::string_view name, std::string_view root) {
  if (name.find('\0') != std::string_view::npos || has_prefix(name)) return std::nullopt;
  auto parts = components_of(name);
  if (!resolved(parts)) return std::nullopt;
  std::size_t first = 0;
  while (first < parts.size() && parts[first] == ".") ++first;
  if (!root.empty()) {
    if (first == parts.size() || parts[first] != root) return std::nullopt;
    ++first;
  }
  std::vector<std::string_view> below(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
  auto target = resolved(below);
  if (!target || target->empty()) return std::nullopt;
  std::string joined;
  for (auto part : *target) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

bool names_folder(std::string_view name) { return !name.empty() && is_separator(name.back()); }

}  // namespace zuvo::archive
