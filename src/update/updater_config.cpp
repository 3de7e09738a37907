/*
 * Decides whether this copy can update itself and gathers what that takes. The compiled-in values
 * come first, a build with test seams lets environment variables replace them, and the layout is
 * then derived from the path of the running executable. One gap in this chain gives none.
 */
#include "update/updater_config.hpp"

#include <cstdlib>
#include <system_error>

#include "update/build_config.hpp"

namespace zuvo::update {

namespace fs = std::filesystem;

namespace {

#if ZUVO_UPDATE_TEST_SEAMS
// A variable that is set but empty still replaces the fallback, so an empty endpoint or key makes
// updater_config give none.
std::string env_or(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string(fallback);
}

std::optional<std::chrono::milliseconds> env_ms(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  long long ms = std::strtoll(value, &end, 10);
  // The whole text must be a number: "250" gives 250 ms, while "250ms" and "-1" give none and
  // leave the default delay in place.
  if (*end != '\0' || ms < 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}
#endif

}  // namespace

std::optional<ReleaseLayout> release_layout_of(const fs::path& executable) {
  std::error_code error;
  // The names are checked before the disk is touched: /opt/z/releases/1.4.0/bin/zuvoforge gives
  // the root /opt/z and the version "1.4.0".
  if (executable.filename() != "zuvoforge" || executable.parent_path().filename() != "bin") return std::nullopt;
  fs::path version_dir = executable.parent_path().parent_path();
  fs::path releases = version_dir.parent_path();
  if (releases.filename() != "releases") return std::nullopt;
  ReleaseLayout layout{.root = releases.parent_path(), .version = version_dir.filename().string()};
  // symlink_status does not follow the link, so a real folder named `current` is refused, as is a
  // missing one.
  if (!fs::is_symlink(fs::symlink_status(layout.current_link(), error))) return std::nullopt;
  fs::path current = fs::canonical(layout.current_link(), error);
  if (error) return std::nullopt;
  fs::path running = fs::canonical(version_dir, error);
  // Both paths are canonical, so links higher up in the root do not matter; a copy gets none once
  // `current` points to another release.
  if (error || current != running) return std::nullopt;
  return layout;
}

std::optional<UpdaterConfig> updater_config() {
  UpdaterConfig config{.endpoint = std::string(kBuildEndpoint),
                       .public_key = std::string(kBuildPublicKey),
                       .running_version = ZUVO_VERSION};
#if ZUVO_UPDATE_TEST_SEAMS
  config.endpoint = env_or("ZUVO_UPDATE_URL", config.endpoint);
  config.public_key = env_or("ZUVO_UPDATE_PUBKEY", config.public_key);
  if (const char* ca = std::getenv("ZUVO_UPDATE_CA_FILE")) config.ca_file = ca;
  if (auto ms = env_ms("ZUVO_UPDATE_FIRST_DELAY_MS")) config.first_delay = *ms;
  if (auto ms = env_ms("ZUVO_UPDATE_INTERVAL_MS")) config.interval = *ms;
#endif
  if (config.endpoint.empty() || config.public_key.empty()) return std::nullopt;
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  auto layout = release_layout_of(executable);
  if (!layout) return std::nullopt;
  config.layout = std::move(*layout);
  return config;
}

}  // namespace zuvo::update
