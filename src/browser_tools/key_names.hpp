// Key names as agents write them ("Enter", "Shift+Tab", "Control+A", "F5", "a") read into the two
// "Input.dispatchKeyEvent" parameter objects, key down first.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::browser_tools {

struct KeyEvents {
  nlohmann::json down;
  nlohmann::json up;
};

std::expected<KeyEvents, std::string> page_key_event(std::string_view name);

}  // namespace zuvo::browser_tools
