// The start-up theme of the window and page, from the user setting `workbench.theme`: it colours
// the window before the page paints and marks the document root for the page's style sheets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::window {

enum class Theme { Dark, Light, Contrast };

struct Rgba {
  std::uint8_t r, g, b, a;
};

// "zuvo-light" and "zuvo-contrast" by name; anything else (missing, not text) is dark.
Theme theme_from_user_scope(const nlohmann::json& user_scope);
Rgba theme_background(Theme theme);
std::string_view theme_name(Theme theme);
// The document-start script that sets `data-theme` on the root element as soon as it exists.
std::string theme_start_script(Theme theme);

}  // namespace zuvo::window
