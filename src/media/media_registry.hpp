// The media files registered for the web view: each gets a random id that names it as the host
// label of "http://<id>.localhost:<port>/<name>" on the media server.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/command_error.hpp"
#include "media/webview_server.hpp"

namespace zuvo::media {

inline constexpr std::size_t kMaxRegistrations = 4096;

struct MediaFiles {
  std::mutex lock;
  std::unordered_map<std::string, std::filesystem::path> by_id;
};

// A slice of AppState. Lock order: port (released before the next), then order, then files.
struct MediaRegistry {
  std::shared_ptr<MediaFiles> files = std::make_shared<MediaFiles>();
  std::mutex order_lock;
  std::deque<std::pair<std::filesystem::path, std::string>> order;  // oldest first
  std::mutex port_lock;
  std::optional<std::uint16_t> port;
};

// The media type by extension (ASCII case ignored), or nothing for any other file.
std::optional<std::string_view> media_mime(const std::filesystem::path& path);

// Serves a registered file by its id; the request path is not used.
WebResponse media_handler(MediaFiles& files, std::string_view label);

// The last name, percent-encoded except for letters, digits and "-._~"; "media" when there is none.
std::string media_url_name(const std::filesystem::path& path);

// media_url's body: a file of the chat file store, or one inside the open workspace (`roots`).
Result<std::string> media_url(MediaRegistry& registry, const std::filesystem::path& data_dir,
                              const std::optional<std::vector<std::filesystem::path>>& roots, std::string_view path);

}  // namespace zuvo::media
