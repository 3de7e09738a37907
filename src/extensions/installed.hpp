// Installed extensions: their folders by id, the list, files read from inside them, and removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "extensions/service.hpp"

namespace zuvo::extensions {

inline constexpr const char* kInstallMarker = ".zuvo-install.json";
inline constexpr std::uint64_t kDataUrlLimit = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kTextFileLimit = std::uint64_t{8} << 20;

struct InstalledExtension {
  std::string id;
  std::string version;
  std::string display_name;
  std::string description;
  std::string publisher;
  std::filesystem::path dir;
  std::optional<std::uint64_t> installed_ms;
  std::optional<std::string> icon;
  nlohmann::json manifest;
};

nlohmann::ordered_json installed_extension_json(const InstalledExtension& extension);

// The extensions folder joined with the id in ASCII lower case; the id rule's error otherwise.
Result<std::filesystem::path> extension_dir(const ExtensionService& service, const std::string& id);

// The canonical path of `relative` inside `folder`: leading "./" pairs dropped; empty, absolute,
// drive-prefixed and ".." paths refused, and so is a link that leads outside the folder.
// InvalidInput "not a file of the extension: {}".
Result<std::filesystem::path> resolve_extension_file(const std::filesystem::path& folder, const std::string& relative);

// "data:{type};base64,{bytes}" of an image or font inside the folder, at most 4 MiB.
Result<std::string> extension_file_data_url(const std::filesystem::path& folder, const std::string& relative);

// Every listed extension, sorted by display name (Unicode lower case), never failing.
std::vector<InstalledExtension> installed_extensions(const ExtensionService& service);

// Moves the folder to ".removed-{uuid}" under the install lock, then deletes it.
Status uninstall_extension(ExtensionService& service, const std::string& id);

Result<std::string> read_extension_text(const ExtensionService& service, const std::string& id, const std::string& path);
Result<std::string> read_extension_data_url(const ExtensionService& service, const std::string& id,
                                            const std::string& path);

// At most `limit` bytes of an open file; TooLarge (label, limit + 1, limit) past it.
Result<std::string> read_file_limited(int fd, std::uint64_t limit, const std::string& label);

}  // namespace zuvo::extensions
