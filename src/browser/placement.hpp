// Where a pane is shown: its rectangle in device pixels, how it is shown, and the page's scale.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace zuvo::browser {

enum class PlacementMode { Live, Covered, Hidden };

struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  PlacementMode mode = PlacementMode::Hidden;
  // Device pixels per CSS pixel of the page (the front end's devicePixelRatio, zoom included).
  double scale = 1.0;
};

inline constexpr std::string_view kNoPlaceText = "the Browser pane has no place in the window";

// Reads `at`: unknown keys (holes among them) are ignored; a missing or mistyped field is an
// argument error for the command layer; a number out of range is `kNoPlaceText`.
struct PlacementError {
  bool out_of_range = false;
  std::string text;
};
std::expected<Placement, PlacementError> decode_placement(const nlohmann::json& at);

}  // namespace zuvo::browser
