// Installs an extension from the registry with its dependencies and pack members: streamed
// download, digest check, unpacking into a staging folder, the marker, and the swap into place
// with the old install restored on failure.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "extensions/service.hpp"

namespace zuvo::extensions {

// Past these the walk over dependencies stops; a dependency beyond them fails as any other.
inline constexpr std::size_t kDependencyDepthMax = 32;
inline constexpr std::size_t kInstallsPerCallMax = 200;

// Seams for the swap's renames, so a failure can be injected where the system would not give one.
struct InstallHooks {
  std::function<std::expected<void, int>(const std::filesystem::path&, const std::filesystem::path&)> rename;
  // Where dependency failures of the requested extension are reported, one line each.
  std::function<void(const std::string&)> report;
};
InstallHooks default_install_hooks();

// Under the install lock: the requested extension (always fetched and replaced), then each
// dependency not yet installed. Answers the ids installed, the requested one first.
Result<std::vector<std::string>> install_extension(ExtensionService& service, const std::string& id,
                                                   const std::optional<std::string>& version,
                                                   const InstallHooks& hooks = default_install_hooks());

// The digest from a digest file's text: its first word, 64 hexadecimal digits, lower-cased.
std::optional<std::string> parse_sha256_text(std::string_view text);

// extensionDependencies then extensionPack, repeats kept.
std::vector<std::string> extension_dependencies(const nlohmann::json& manifest);

// The marker's JSON: sorted members, two-space indentation.
std::string install_marker_text(const std::string& id, std::int64_t installed_ms, const std::string& sha256,
                                const std::string& source, const nlohmann::json& target_platform);

}  // namespace zuvo::extensions
