// What a copy that updates itself needs: the manifest's address, the key its releases are signed
// with, and the release layout it runs from. A copy without all of them is a "build" copy.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace zuvo::update {

// <root>/releases/<version>/bin/zuvoforge, with <root>/current a link to releases/<version>.
struct ReleaseLayout {
  std::filesystem::path root;
  std::string version;  // the running release's folder name

  std::filesystem::path releases() const { return root / "releases"; }
  std::filesystem::path current_link() const { return root / "current"; }
  std::filesystem::path release_dir(std::string_view release_version) const {
    return releases() / std::string(release_version);
  }
};

struct UpdaterConfig {
  std::string endpoint;
  std::string public_key;
  // A CA bundle in place of the system's trust store (test build only).
  std::optional<std::string> ca_file;
  std::string running_version;
  ReleaseLayout layout;
  std::chrono::milliseconds first_delay{std::chrono::seconds(60)};
  std::chrono::milliseconds interval{std::chrono::hours(6)};
};

// The layout `executable` runs from, or none when it is not the `bin/zuvoforge` of the release that
// `current` names.
std::optional<ReleaseLayout> release_layout_of(const std::filesystem::path& executable);

// This copy's configuration, or none for a "build" copy: no compiled-in endpoint and key, or not
// running from a release layout.
std::optional<UpdaterConfig> updater_config();

}  // namespace zuvo::update
