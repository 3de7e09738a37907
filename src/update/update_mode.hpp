// The user's update mode, from the setting `update.mode` of scope "user".
#pragma once

#include <nlohmann/json.hpp>

#include "db/sqlite.hpp"

namespace zuvo::update {

enum class UpdateMode { Off, Manual, Automatic };

inline constexpr std::string_view kUpdateModeKey = "update.mode";

// Exactly "none" is off and exactly "manual" is manual; anything else, absence included, is
// automatic.
UpdateMode update_mode_from_setting(const nlohmann::json* value);

// Reads the setting under the database lock; a failed read counts as automatic.
UpdateMode update_mode(db::Database& database);

}  // namespace zuvo::update
