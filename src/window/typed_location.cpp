/*
 * Works on the text alone, so "." and ".." stay in the result and the path need not exist.
 */
#include "window/typed_location.hpp"

namespace zuvo::window {

namespace {

std::string joined(std::string_view folder, std::string_view rest) {
  std::string path(folder);
  if (rest.empty()) return path;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(rest);
  return path;
}

}  // namespace

std::string resolve_typed_location(std::string_view typed, std::string_view current_folder, std::string_view home) {
  if (typed.empty()) return {};
  std::string path;
  // Skips one character for "~" and two for "~/". "~bob" matches neither and is taken as a name in
  // the current folder.
  if (typed == "~" || typed.starts_with("~/")) path = joined(home, typed.substr(typed.size() == 1 ? 1 : 2));
  else if (typed.front() == '/') path = typed;
  else path = joined(current_folder, typed);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace zuvo::window
