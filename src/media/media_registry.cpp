/*
 * Gives media files URLs for the web view and answers the requests for them. media_url resolves a
 * path, starts the server on first use, records the file under a random id and builds the URL; the
 * server later calls media_handler with that id as label. The id map is shared with the handler,
 * while the path-to-id order stays with the registry and decides reuse and eviction. Every id in
 * the order has its entry in the map, so both change together under both locks. The epoch ties a
 * registration to the workspace that was open when its lookup began.
 */
#include "media/media_registry.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "filesystem/open_beneath.hpp"
#include "workspace/paths.hpp"

namespace zuvo::media {

namespace {

struct MimeEntry {
  std::string_view extension;
  std::string_view type;
};

// Keys are lower case and without the dot, because media_mime compares them with a lower-cased
// extension.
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
  // Byte 6 gets the version 4 in its high half (0xAB becomes 0x4B) and byte 8 the variant bits 10
  // at its top (0xFF becomes 0xBF). The digits must stay lower case, since the server lower-cases
  // the Host before the id is looked up.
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
  // Only the last dot counts: "a.tar.PNG" is a png, while ".png" (a hidden name without extension)
  // and "a." have no type.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string extension = ascii_lower(name.substr(dot + 1));
  if (!is_valid_utf8(extension)) return std::nullopt;
  for (const auto& entry : kMimeTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return std::nullopt;
}

WebResponse media_handler(MediaFiles& files, std::string_view label) {
  MediaFile file;
  {
    // The entry is copied out so that the file is opened without the lock: a slow disk then holds
    // up neither other connections nor a registration.
    std::lock_guard lock(files.lock);
    auto found = files.by_id.find(std::string(label));
    if (found == files.by_id.end()) return text_response(404, "no such file");
    file = found->second;
  }
  auto type = media_mime(file.path);
  auto opened = filesystem::open_beneath(file.base, file.path, filesystem::OpenFor::Reading);
  if (!type || !opened || opened->info.st_dev != file.dev || opened->info.st_ino != file.ino) {
    return text_response(404, "not found");
  }
  // The size comes from the descriptor that is handed on, so it belongs to the very file just
  // compared, even if the path is renamed meanwhile.
  auto size = static_cast<std::uint64_t>(opened->info.st_size);
  return {200, std::string(*type), FileBody{std::move(opened->fd), size}};
}

std::string media_url_name(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  // The name is only for show, since the handler finds the file by id; any replacement therefore
  // still works.
  if (name.empty() || !is_valid_utf8(name)) name = "media";
  std::string encoded;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      // Works byte by byte, so a character of several bytes gives several escapes: a space becomes
      // "%20" and "é" becomes "%C3%A9".
      encoded += fmt::format("%{:02X}", c);
    }
  }
  return encoded;
}

namespace {

// The file `path` names, as it is now: from the chat file store, else from the open workspace.
Result<MediaFile> find_media_file(const std::filesystem::path& data_dir,
                                  const std::optional<std::vector<std::filesystem::path>>& roots,
                                  std::string_view path) {
  auto store = data_dir / "chats" / "files";
  // The store comes first, so its files get URLs even with no workspace open. Once a path matches
  // here, a later error is returned and the workspace is not tried.
  if (auto stored = workspace::regular_file_inside(store, path)) {
    std::error_code error;
    auto base = std::filesystem::canonical(store, error);
    if (error) return fail(io_error_at(error, store));
    auto opened = filesystem::open_beneath(base, *stored, filesystem::OpenFor::Metadata);
    if (!opened) return fail(opened.error());
    return MediaFile{std::move(base), std::move(*stored), opened->info.st_dev, opened->info.st_ino, false};
  }
  if (!roots) return fail(CommandError::no_workspace());
  auto opened = filesystem::open_in_workspace(*roots, path, filesystem::OpenFor::Metadata);
  if (!opened) return fail(opened.error());
  auto root = workspace::containing_root(*roots, opened->path);
  if (!root) return fail(CommandError::outside_workspace(std::string(path)));
  return MediaFile{std::move(*root), std::move(opened->path), opened->info.st_dev, opened->info.st_ino, true};
}

}  // namespace

Result<std::string> media_url(MediaRegistry& registry, const std::filesystem::path& data_dir,
                              const workspace::WorkspaceState& workspace, std::string_view path) {
  std::uint64_t epoch;
  {
    // Must be read before workspace.roots(). If the workspace closes between the two reads, the
    // epoch saved here is already old and the check below refuses the file; read afterwards, the
    // new epoch would hide the change.
    std::lock_guard order_lock(registry.order_lock);
    epoch = registry.workspace_epoch;
  }
  auto found = find_media_file(data_dir, workspace.roots(), path);
  if (!found) return fail(found.error());
  // A copy, because *found is moved into the map before the URL is built.
  const std::filesystem::path resolved = found->path;
  if (!media_mime(resolved)) {
    return fail(CommandError::invalid_input(workspace::path_text(resolved) +
                                            " is not an image, a video, a sound file or a PDF"));
  }

  std::uint16_t port;
  {
    std::lock_guard lock(registry.server_lock);
    if (!registry.server) {
      // The handler holds the shared map and not the registry, since connections being served may
      // outlive the listener. A failed start leaves the server null, so the next call tries again.
      auto started = webview_http_start(
          [files = registry.files](std::string_view label, std::string_view) { return media_handler(*files, label); },
          true, {.page_origin = registry.page_origin});
      if (!started) return fail(CommandError::io(std::make_error_code(std::errc::io_error), started.error()));
      registry.server = std::move(*started);
    }
    port = registry.server->port();
  }

  std::string id;
  {
    std::lock_guard order_lock(registry.order_lock);
    // The workspace closed while the path was looked at: its files are no longer served.
    if (found->of_workspace && registry.workspace_epoch != epoch) {
      return fail(CommandError::outside_workspace(std::string(path)));
    }
    // Compares the resolved path, so two spellings of one file share an id. A known entry keeps
    // its place in the order: asking again does not delay its eviction.
    auto known = std::find_if(registry.order.begin(), registry.order.end(),
                              [&](const auto& entry) { return entry.first == resolved; });
    std::lock_guard files_lock(registry.files->lock);
    if (known != registry.order.end()) {
      id = known->second;
    } else {
      id = new_media_id();
      if (registry.order.size() >= kMaxRegistrations) {
        // At the limit the oldest registration goes from both containers, and its URL answers 404
        // from then on.
        registry.files->by_id.erase(registry.order.front().second);
        registry.order.pop_front();
      }
      registry.order.emplace_back(resolved, id);
    }
    // Also runs for a known path: a file that was replaced on disk gets its new device and inode
    // here, and the old URL serves it again.
    registry.files->by_id.insert_or_assign(id, std::move(*found));
  }
  return fmt::format("http://{}.localhost:{}/{}", id, port, media_url_name(resolved));
}

void forget_workspace_media(MediaRegistry& registry) {
  std::lock_guard order_lock(registry.order_lock);
  // Moves on even when nothing is registered, because a media_url call may be between its lookup
  // and its registration.
  ++registry.workspace_epoch;
  std::lock_guard files_lock(registry.files->lock);
  auto& by_id = registry.files->by_id;
  // The predicate erases from the map as it goes, so an id leaves both containers in one pass
  // under the locks.
  std::erase_if(registry.order, [&](const auto& entry) {
    auto found = by_id.find(entry.second);
    if (found == by_id.end() || !found->second.of_workspace) return false;
    by_id.erase(found);
    return true;
  });
}

}  // namespace zuvo::media
