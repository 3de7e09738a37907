// A request body is parsed once and refused whole when an object in it names one key twice:
// nlohmann keeps the last value, so a value checked by one reader could differ from the one
// another acts on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"

namespace zuvo {

struct JsonRequestRefusal {
  enum class Reason { Syntax, TooDeep, DuplicateKey } reason;
  std::string key;  // the repeated key, for DuplicateKey
};

std::expected<nlohmann::json, JsonRequestRefusal> json_parse_request(std::string_view text);

}  // namespace zuvo
