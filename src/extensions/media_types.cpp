#include "extensions/media_types.hpp"

#include <array>
#include <utility>

#include "common/text.hpp"

namespace zuvo::extensions {

std::optional<std::string> extension_media_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
  }};
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view extension = name.substr(dot + 1);
  for (const auto& [known, type] : kTypes) {
    if (ascii_iequal(extension, known)) return std::string(type);
  }
  return std::nullopt;
}

}  // namespace zuvo::extensions
