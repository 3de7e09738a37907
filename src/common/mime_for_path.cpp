/*
 * Takes the last path segment, cuts out what follows its last dot and looks that up in a fixed
 * table, with one fallback type when nothing matches. The result views a string literal, so it
 * stays valid after the path is gone.
 */
#include "common/mime_for_path.hpp"

#include <array>
#include <string>
#include <utility>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo {

namespace {

constexpr std::string_view kDefaultType = "application/octet-stream";

// Keys are lower case and have no dot, because the lookup compares them with the lower-cased
// extension as it stands. The array size has to grow with the rows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kTypes{{
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"cjs", "text/javascript; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"md", "text/plain; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
}};

}  // namespace

std::string_view mime_for_path(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return kDefaultType;
  auto dot = name.rfind('.');
  // A dot in front makes a hidden name, not an extension: ".png" gets the default, "a/b.min.PNG"
  // is looked up as "png".
  if (dot == std::string_view::npos || dot == 0) return kDefaultType;
  std::string extension = ascii_lower(name.substr(dot + 1));
  if (extension.empty() || !is_valid_utf8(extension)) return kDefaultType;
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return kDefaultType;
}

}  // namespace zuvo
