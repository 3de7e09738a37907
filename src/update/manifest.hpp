// The update manifest (latest.json): the release it offers for this platform.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::update {

inline constexpr std::string_view kPlatform = "linux-x86_64";

struct Release {
  std::string version;
  // As published; none when absent or only white space.
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// The release of `kPlatform` from "platforms", or from the single "url" and "signature"; the
// version from "version", else "name". An error is the updater's text, for update_error_text.
std::expected<Release, std::string> parse_manifest(std::string_view text);

}  // namespace zuvo::update
