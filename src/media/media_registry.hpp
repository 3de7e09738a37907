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
#include <sys/types.h>
#include <unordered_map>
#include <utility>

#include "common/command_error.hpp"
#include "media/webview_server.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::media {

inline constexpr std::size_t kMaxRegistrations = 4096;

// One registered file: where it was found, and which file it was when it passed the path rule.
struct MediaFile {
  std::filesystem::path base;  // the workspace root or the chat file store holding it
  std::filesystem::path path;  // its real path
  dev_t dev = 0;
  ino_t ino = 0;
  bool of_workspace = false;
};

struct MediaFiles {
  std::mutex lock;
  std::unordered_map<std::string, MediaFile> by_id;
};

// A slice of AppState; it owns the media server, started with the first registration. Lock order:
// server (released before the next), then order, then files.
struct MediaRegistry {
  std::shared_ptr<MediaFiles> files = std::make_shared<MediaFiles>();
  std::mutex order_lock;
  std::deque<std::pair<std::filesystem::path, std::string>> order;  // oldest first
  // Moves on at every forget_workspace_media, under order_lock: a registration resolved against
  // roots read before it is refused.
  std::uint64_t workspace_epoch = 0;
  std::mutex server_lock;
  std::unique_ptr<loopback::LoopbackListener> server;
  // "http://127.0.0.1:<port>", the page's origin, set before the registry is shared; the only origin
  // let read the media server's answers from script.
  std::string page_origin;
};

// The media type by extension (ASCII case ignored), or nothing for any other file.
std::optional<std::string_view> media_mime(const std::filesystem::path& path);

// Serves a registered file by its id; the request path is not used. The file is opened below the
// folder it was found in without following links, and served only while it is the very file that
// was registered (same device and inode): anything put in its place answers 404 "not found".
WebResponse media_handler(MediaFiles& files, std::string_view label);

// The last name, percent-encoded except for letters, digits and "-._~"; "media" when there is none.
std::string media_url_name(const std::filesystem::path& path);

// media_url's body: a file of the chat file store, or one inside the open workspace. Asking again
// for a registered path keeps its id and takes the file now found there as the registered one.
Result<std::string> media_url(MediaRegistry& registry, const std::filesystem::path& data_dir,
                              const workspace::WorkspaceState& workspace, std::string_view path);

// Drops every registration of a workspace file (those of the chat file store stay): their URLs
// answer 404 "no such file". For the workspace's close, and for the open of another.
void forget_workspace_media(MediaRegistry& registry);

}  // namespace zuvo::media
