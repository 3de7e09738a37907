#include "common/json_request.hpp"

#include <optional>
#include <unordered_set>
#include <vector>

namespace zuvo {

std::expected<nlohmann::json, JsonRequestRefusal> json_parse_request(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  std::vector<std::unordered_set<std::string>> open_objects;
  std::optional<std::string> repeated;
  auto watch_keys = [&](int /*depth*/, Event event, nlohmann::json& parsed) {
    switch (event) {
      case Event::object_start:
        open_objects.emplace_back();
        break;
      case Event::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Event::key:
        if (!repeated && !open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
          repeated = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    return true;
  };
  auto value = json_parse_bounded(text, watch_keys);
  if (!value) {
    auto reason = value.error() == JsonRefusal::TooDeep ? JsonRequestRefusal::Reason::TooDeep
                                                        : JsonRequestRefusal::Reason::Syntax;
    return std::unexpected(JsonRequestRefusal{reason, {}});
  }
  if (repeated) return std::unexpected(JsonRequestRefusal{JsonRequestRefusal::Reason::DuplicateKey, *repeated});
  return std::move(*value);
}

}  // namespace zuvo
