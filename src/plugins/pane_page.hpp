// A plugin pane's page as one self-contained text: its stylesheets inlined, its images as data
// URLs, everything else emptied, and a content-security policy at the top of its head.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "common/try.hpp"

namespace zuvo::plugins {

inline constexpr std::uintmax_t kPaneFileMaxBytes = 2'097'152;
// Past this much answer, further stylesheets and images are left out, so a page that names one
// large image many times cannot exhaust memory.
inline constexpr std::size_t kPaneAnswerBudget = 32u << 20;

// "data:<type>;base64,<bytes>" for an svg, png, jpg, jpeg, gif or webp file of at most 2 MiB.
std::optional<std::string> image_data_url(const std::filesystem::path& path);

// The canonical path of what `value` names from the page's folder, when it lies inside the plugin.
std::optional<std::filesystem::path> resolve_page_resource(const std::filesystem::path& page_folder,
                                                           const std::filesystem::path& plugin_folder,
                                                           std::string_view value);

std::string inline_pane_html(std::string_view page, const std::filesystem::path& page_folder,
                             const std::filesystem::path& plugin_folder);

Result<std::string> build_pane_page(const std::filesystem::path& plugins_dir, std::string_view id, std::string_view pane);

// The data URL of an image of the plugin, for the front end's icons.
Result<std::string> load_plugin_image(const std::filesystem::path& plugins_dir, std::string_view id,
                                      std::string_view path);

}  // namespace zuvo::plugins
