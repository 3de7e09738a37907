/*
 * Turns a JSON object into a Placement, or into an error whose flag tells malformed input from
 * well-formed numbers that give no usable place. decode_placement reads the rectangle, then the
 * mode, then the optional scale, and returns at the first failure. The ranges are tested once
 * everything has parsed, so a missing mode is reported ahead of a width that is too large.
 */
#include "browser/placement.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zuvo::browser {

namespace {

std::expected<std::int64_t, PlacementError> integer_field(const nlohmann::json& at, const char* key) {
  auto it = at.find(key);
  if (it == at.end() || it->is_null()) return std::unexpected(PlacementError{false, std::string("missing field `") + key + "`"});
  if (!it->is_number_integer()) {
    return std::unexpected(PlacementError{false, std::string("invalid type for `") + key + "`, expected i32"});
  }
  // An unsigned value above INT64_MAX is clamped before the signed conversion, so it fails the
  // 32-bit check below. Without the clamp 18446744073709551615 would read as -1 and pass.
  std::int64_t value = it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX ? INT64_MAX : it->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    // Numbers beyond 32 bits count as argument errors: 3000000000 stops here, while 40000 passes
    // and is turned down later as out of range.
    return std::unexpected(PlacementError{false, std::string("invalid value for `") + key + "`, expected i32"});
  }
  return value;
}

std::expected<PlacementMode, PlacementError> mode_field(const nlohmann::json& at) {
  auto it = at.find("mode");
  if (it == at.end() || it->is_null()) return std::unexpected(PlacementError{false, "missing field `mode`"});
  // Both "live" and {"live": null} name a mode. Any other shape leaves the name empty, which ends
  // as an unknown variant.
  std::string name;
  if (it->is_string()) {
    name = it->get<std::string>();
  } else if (it->is_object() && it->size() == 1 && it->begin().value().is_null()) {
    name = it->begin().key();
  }
  if (name == "live") return PlacementMode::Live;
  if (name == "covered") return PlacementMode::Covered;
  if (name == "hidden") return PlacementMode::Hidden;
  return std::unexpected(PlacementError{false, "unknown variant, expected one of `live`, `covered`, `hidden`"});
}

}  // namespace

std::expected<Placement, PlacementError> decode_placement(const nlohmann::json& at) {
  if (!at.is_object()) return std::unexpected(PlacementError{false, "invalid type, expected struct Placement"});
  Placement placement;
  std::int64_t values[4];
  const char* keys[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto value = integer_field(at, keys[i]);
    if (!value) return std::unexpected(value.error());
    values[i] = *value;
  }
  auto mode = mode_field(at);
  if (!mode) return std::unexpected(mode.error());
  // An absent or null scale keeps the default of 1.0.
  if (auto scale = at.find("scale"); scale != at.end() && !scale->is_null()) {
    if (!scale->is_number()) return std::unexpected(PlacementError{false, "invalid type for `scale`, expected f64"});
    placement.scale = scale->get<double>();
  }
  // The bounds are inclusive and zero width or height is accepted.
  const bool in_range = values[0] >= -32768 && values[0] <= 32768 && values[1] >= -32768 && values[1] <= 32768 &&
                        values[2] >= 0 && values[2] <= 32768 && values[3] >= 0 && values[3] <= 32768;
  // A scale the page could never have (none, negative, absurd) is no place either.
  const bool scale_ok = std::isfinite(placement.scale) && placement.scale >= 0.25 && placement.scale <= 8.0;
  if (!in_range || !scale_ok) return std::unexpected(PlacementError{true, std::string(kNoPlaceText)});
  placement.x = static_cast<int>(values[0]);
  placement.y = static_cast<int>(values[1]);
  placement.width = static_cast<int>(values[2]);
  placement.height = static_cast<int>(values[3]);
  placement.mode = *mode;
  return placement;
}

}  // namespace zuvo::browser
