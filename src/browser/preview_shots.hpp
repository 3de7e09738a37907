// Screenshots saved for agents to read: PNG files in the workspace's ".zuvo/previews" (or the data
// folder's "previews"), kept out of version control and pruned to the newest 20.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::browser {

inline constexpr std::size_t kShotBytesMax = 32u << 20;
inline constexpr std::size_t kShotsKept = 20;
inline constexpr std::string_view kShotsIgnore = "# Screenshots of the Browser pane for agents (ZUVOFORGE).\n*\n";
inline constexpr std::string_view kNotPngText = "not a PNG screenshot";

// The first root's ".zuvo/previews" when a workspace with roots is open, else "<data>/previews".
std::filesystem::path previews_folder(const std::optional<std::vector<std::filesystem::path>>& roots,
                                      const std::filesystem::path& data_dir);

// Saves `png` under a name of its own ("preview-<now>.png", else "preview-<now>-<n>.png", claimed
// so that side-by-side saves never share a file), then deletes all but the newest 20 pictures.
// The path written, or the failure's text. A ".zuvo" or previews folder that is a link is refused.
std::expected<std::filesystem::path, std::string> store_preview_shot(const std::filesystem::path& folder, std::string_view png,
                                                                     std::int64_t now);

}  // namespace zuvo::browser
