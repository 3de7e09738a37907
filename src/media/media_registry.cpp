#include "media/media_registry.hpp"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "common/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::media {

namespace {

struct MimeEntry {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<MimeEntry, 24> kMimeTypes = {{
    {"png", "image/png"},        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
    {"webp", "image/webp"},      {"avif", "image/avif"},      {"bmp", "image/bmp"},       {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},    {"mp4", "video/mp4"},        {"m4v", "video/mp4"},       {"webm", "video/webm"},
    {"mov", "video/quicktime"},  {"ogv", "video/ogg"},        {"mkv", "video/x-matroska"}, {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},        {"ogg", "audio/ogg"},        {"oga", "audio/ogg"},       {"opus", "audio/ogg"},
    {"m4a", "audio/mp4"},        {"aac", "audio/aac"},        {"flac", "audio/flac"},     {"pdf", "application/pdf"},
}};

// "m" and the 32 hexadecimal digits of a random version-4 UUID.
std::string new_media_id() {
  std::array<unsigned char, 16> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string id = "m";
  for (unsigned char byte : bytes) id += fmt::format("{:02x}", byte);
  return id;
}

}  // namespace

std::optional<std::string_view> media_mime(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& entry : kMimeTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return std::nullopt;
}

WebResponse media_handler(MediaFiles& files, std::string_view label) {
  std::filesystem::path path;
  {
    std::lock_guard lock(files.lock);
    auto found = files.by_id.find(std::string(label));
    if (found == files.by_id.end()) return text_response(404, "no such file");
    path = found->second;
  }
  auto type = media_mime(path);
  struct stat info {};
  if (!type || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return text_response(404, "not found");
  return {200, std::string(*type), FileBody{path, static_cast<std::uint64_t>(info.st_size)}};
}

std::string media_url_name(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || !is_valid_utf8(name)) name = "media";
  std::string encoded;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += fmt::format("%{:02X}", c);
    }
  }
  return encoded;
}

Result<std::string> media_url(MediaRegistry& registry, const std::filesystem::path& data_dir,
                              const std::optional<std::vector<std::filesystem::path>>& roots, std::string_view path) {
  std::filesystem::path resolved;
  if (auto stored = workspace::regular_file_inside(data_dir / "chats" / "files", path)) {
    resolved = std::move(*stored);
  } else if (!roots) {
    return fail(CommandError::no_workspace());
  } else {
    auto inside = workspace::resolve_in_workspace(*roots, path);
    if (!inside) return fail(inside.error());
    resolved = std::move(*inside);
  }
  if (!media_mime(resolved)) {
    return fail(CommandError::invalid_input(workspace::path_text(resolved) +
                                            " is not an image, a video, a sound file or a PDF"));
  }

  std::uint16_t port;
  {
    std::lock_guard lock(registry.port_lock);
    if (!registry.port) {
      auto started = webview_http_start(
          [files = registry.files](std::string_view label, std::string_view) { return media_handler(*files, label); },
          true);
      if (!started) return fail(CommandError::io(started.error()));
      registry.port = *started;
    }
    port = *registry.port;
  }

  std::string id;
  {
    std::lock_guard order_lock(registry.order_lock);
    auto known = std::find_if(registry.order.begin(), registry.order.end(),
                              [&](const auto& entry) { return entry.first == resolved; });
    if (known != registry.order.end()) {
      id = known->second;
    } else {
      id = new_media_id();
      std::lock_guard files_lock(registry.files->lock);
      if (registry.order.size() >= kMaxRegistrations) {
        registry.files->by_id.erase(registry.order.front().second);
        registry.order.pop_front();
      }
      registry.files->by_id.emplace(id, resolved);
      registry.order.emplace_back(resolved, id);
    }
  }
  return fmt::format("http://{}.localhost:{}/{}", id, port, media_url_name(resolved));
}

}  // namespace zuvo::media
