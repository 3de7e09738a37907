/*
 * Lists, reads from and removes the extension folders that lie directly under the service's
 * extensions folder. An id becomes a folder through extension_dir, and a path inside it becomes a
 * real file through resolve_extension_file, which the text reader, the data URL reader and the
 * icon lookup pass before they open anything. The list is built afresh from each folder's
 * package.json and install marker and takes no lock. Removal holds the install lock and first
 * renames the folder to a dotted name, which the listing skips.
 */
#include "extensions/installed.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "common/base64.hpp"
#include "common/json_depth.hpp"
#include "common/try.hpp"
#include "common/utf8.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/media_types.hpp"
#include "extensions/registry_json.hpp"
#include "filesystem/no_replace.hpp"
#include "filesystem/remove_path.hpp"
#include "platform/random.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::extensions {

namespace fs = std::filesystem;

namespace {

// Missing, unreadable and unparsable files all give nullopt, so callers treat each of them as an
// absent file.
std::optional<nlohmann::json> read_json_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::nullopt;
  auto parsed = json_parse_bounded(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The unsigned form is taken first, because a value above the int64 range would not survive the
// signed read. A negative number, a fraction such as 1.5 or a string counts as no time.
std::optional<std::uint64_t> marker_time(const std::optional<nlohmann::json>& marker) {
  if (!marker || !marker->is_object()) return std::nullopt;
  auto found = marker->find("installedMs");
  if (found == marker->end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  auto value = found->get<std::int64_t>();
  return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

// Backslashes and prefixes such as "C:" are refused on every platform; resolve_extension_file
// later turns backslashes into slashes.
bool has_drive_or_root(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Compares whole components, so "a/../b" is caught while "a..b" passes. After the last component
// `start` lies one past the size, which ends the loop.
bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Inside, compared component by component.
bool lies_within(const fs::path& inner, const fs::path& folder) {
  // `inner` lies within when the walk uses up all of the folder's components. "/x/ab" is therefore
  // not within "/x/a", which a plain prefix test would accept; equal paths count as within.
  auto [folder_end, inner_at] = std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end());
  return folder_end == folder.end();
}

std::optional<InstalledExtension> read_installed_extension(const fs::directory_entry& entry) {
  std::error_code error;
  std::string name = repair_utf8(entry.path().filename().string());
  // Dotted names include the working folders of install and uninstall, such as ".staging-" and
  // ".removed-", which must not show up as extensions.
  if (name.starts_with('.') || !entry.is_directory(error) || error) return std::nullopt;
  auto manifest = read_json_file(entry.path() / "package.json");
  if (!manifest) return std::nullopt;
  // The marker is optional: without it the id is put together from the manifest and the install
  // time stays unset.
  auto marker = read_json_file(entry.path() / kInstallMarker);
  InstalledExtension extension;
  auto text = [&](const char* member) { return json_text(*manifest, member).value_or(""); };
  extension.publisher = text("publisher");
  extension.version = text("version");
  extension.description = text("description");
  std::string package_name = text("name");
  extension.id = (marker ? json_text(*marker, "id") : std::nullopt).value_or(extension.publisher + "." + package_name);
  std::string display = text("displayName");
  // A display name that starts with "%", such as "%displayName%", is taken as a placeholder and
  // gives way to the package name.
  extension.display_name = !display.empty() && !display.starts_with('%') ? display : package_name;
  extension.dir = entry.path();
  extension.installed_ms = marker_time(marker);
  // An icon that is missing, too large or of another type leaves the field unset; the extension is
  // still listed.
  if (auto icon = json_text(*manifest, "icon")) {
    if (auto data_url = extension_file_data_url(entry.path(), *icon)) extension.icon = std::move(*data_url);
  }
  // Moved last, because `text` and the icon lookup above still read the manifest.
  extension.manifest = std::move(*manifest);
  return extension;
}

}  // namespace

nlohmann::ordered_json installed_extension_json(const InstalledExtension& extension) {
  return {
      {"id", extension.id},
      {"version", extension.version},
      {"displayName", extension.display_name},
      {"description", extension.description},
      {"publisher", extension.publisher},
      {"dir", extension.dir.string()},
      {"installedMs", extension.installed_ms ? nlohmann::ordered_json(*extension.installed_ms) : nullptr},
      {"icon", extension.icon ? nlohmann::ordered_json(*extension.icon) : nullptr},
      {"manifest", nlohmann::ordered_json(extension.manifest)},
  };
}

// Ids that differ only in ASCII case share one folder: "Acme.Lint" and "acme.lint" both give
// "acme.lint". Install and uninstall must both come through here to agree on the place.
Result<fs::path> extension_dir(const ExtensionService& service, const std::string& id) {
  auto parts = TRY(split_extension_id(id));
  std::string lower = parts.ns + "." + parts.name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return service.extensions_dir / lower;
}

Result<fs::path> resolve_extension_file(const fs::path& folder, const std::string& relative) {
  std::string_view rest = relative;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  auto refused = [&] { return fail(CommandError::invalid_input("not a file of the extension: " + std::string(rest))); };
  if (rest.empty() || has_drive_or_root(rest) || has_parent_component(rest)) return refused();
  std::string forward(rest);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  fs::path joined = folder / forward;
  std::error_code error;
  // canonical() follows links and fails for a missing file, so the comparison below sees where the
  // path really leads, which the checks on the text cannot. The folder is resolved too, since a
  // link in its own path would otherwise make its files look outside.
  fs::path file = fs::canonical(joined, error);
  if (error) return fail(io_error_at(error, joined));
  fs::path base = fs::canonical(folder, error);
  if (error) return fail(io_error_at(error, folder));
  if (!lies_within(file, base)) return refused();
  return file;
}

Result<std::string> read_file_limited(int fd, std::uint64_t limit, const std::string& label) {
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    }
    if (got == 0) return bytes;
    // Tested before appending, so `bytes` never grows past the limit and a file of exactly `limit`
    // bytes passes. Reading stops here with the full size unknown, hence limit + 1 in the error.
    if (bytes.size() + static_cast<std::uint64_t>(got) > limit) {
      return fail(CommandError::too_large(label, limit + 1, limit));
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

namespace {

Result<std::string> read_resolved(const fs::path& file, std::uint64_t limit, const std::string& label) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(io_error_at_errno(errno, file));
  return read_file_limited(fd.get(), limit, label);
}

}  // namespace

Result<std::string> extension_file_data_url(const fs::path& folder, const std::string& relative) {
  auto file = TRY(resolve_extension_file(folder, relative));
  // The type comes from the resolved path, so a link is judged by its target's name, and an
  // unsuitable file is refused before it is read. The size limit counts raw bytes; base64 makes
  // the answer about a third longer.
  auto type = extension_media_type(file.string());
  if (!type) return fail(CommandError::invalid_input("not an image or font: " + relative));
  auto bytes = TRY(read_resolved(file, kDataUrlLimit, relative));
  return "data:" + *type + ";base64," + base64_encode(bytes);
}

std::vector<InstalledExtension> installed_extensions(const ExtensionService& service) {
  std::vector<InstalledExtension> list;
  std::error_code error;
  fs::directory_iterator entries(service.extensions_dir, error);
  if (error) return list;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (auto extension = read_installed_extension(*it)) list.push_back(std::move(*extension));
  }
  std::vector<std::pair<std::string, InstalledExtension>> keyed;
  // Each key is computed once, not at every comparison. std::move is only a cast and the pair is
  // built after both arguments are evaluated, so display_name is still intact when the key is
  // made.
  for (auto& extension : list) keyed.emplace_back(unicode_lower(extension.display_name), std::move(extension));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.clear();
  for (auto& [key, extension] : keyed) list.push_back(std::move(extension));
  return list;
}

Status uninstall_extension(ExtensionService& service, const std::string& id) {
  // The same lock install_extension holds, so a folder is not removed while an install is swapping
  // it.
  std::lock_guard lock(service.install_lock);
  auto folder = TRY(extension_dir(service, id));
  std::error_code error;
  if (auto examined = fs::status(folder, error); error || examined.type() == fs::file_type::not_found) return fail(CommandError::not_found(id));
  // The rename takes the extension away from its id in one step. The outcome of the deletion is
  // then ignored: whatever remains keeps its dotted name and stays out of the list.
  fs::path removed = service.extensions_dir / (".removed-" + platform::random_uuid_hex());
  if (auto moved = filesystem::rename_no_replace(folder, removed); !moved) {
    return fail(io_error_at_errno(moved.error(), folder));
  }
  (void)filesystem::remove_path(removed);
  return {};
}

Result<std::string> read_extension_text(const ExtensionService& service, const std::string& id, const std::string& path) {
  auto folder = TRY(extension_dir(service, id));
  auto file = TRY(resolve_extension_file(folder, path));
  auto bytes = TRY(read_resolved(file, kTextFileLimit, path));
  // Invalid UTF-8 is repaired, not refused; the size limit has already been applied to the bytes
  // as stored.
  std::string text = repair_utf8(bytes);
  return std::string(without_leading_boms(text));
}

Result<std::string> read_extension_data_url(const ExtensionService& service, const std::string& id,
                                            const std::string& path) {
  auto folder = TRY(extension_dir(service, id));
  return extension_file_data_url(folder, path);
}

}  // namespace zuvo::extensions
