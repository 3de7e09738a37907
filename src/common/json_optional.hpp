// An optional value in a JSON answer: the value when there is one, else null (never a missing key).
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace zuvo {

template <typename Json = nlohmann::ordered_json, typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace zuvo
