/*
 * Checks a model name against a length limit and an ASCII character set.
 */
#include "chat_files/model_name.hpp"

namespace zuvo::chat_files {

namespace {

constexpr bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool valid_model_name(std::string_view name) {
  // The empty test must come first, because front() on an empty view is undefined.
  if (name.empty() || name.size() > 80 || !ascii_alnum(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!ascii_alnum(c) && std::string_view("-./:@_").find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace zuvo::chat_files
