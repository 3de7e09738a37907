#include "common/json_request.hpp"

#include <optional>
#include <unordered_set>
#include <vector>

namespace zuvo {

namespace {

// Members of every object in `value`. Its depth is within the limit, so the recursion is bounded.
std::size_t member_count(const nlohmann::json& value) {
  std::size_t count = 0;
  if (value.is_object()) {
    count = value.size();
    for (const auto& [key, member] : value.items()) count += member_count(member);
  } else if (value.is_array()) {
    for (const auto& element : value) count += member_count(element);
  }
  return count;
}

// The first key an object names twice, in the order of the text; none when no object does.
std::optional<std::string> first_repeated_key(std::string_view text) {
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
  [[maybe_unused]] auto parsed = nlohmann::json::parse(text, watch_keys, /*allow_exceptions=*/false);
  return repeated;
}

}  // namespace

std::expected<nlohmann::json, JsonRequestRefusal> json_parse_request(std::string_view text) {
  // A repeated key leaves its object one member short of the members the text names, so the
  // parse needs no watch over every key; only a body that comes up short is read again to name
  // the key.
  auto shape = json_shape(text);
  if (!shape.within) return std::unexpected(JsonRequestRefusal{JsonRequestRefusal::Reason::TooDeep, {}});
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected(JsonRequestRefusal{JsonRequestRefusal::Reason::Syntax, {}});
  if (member_count(value) != shape.members) {
    if (auto repeated = first_repeated_key(text)) {
      return std::unexpected(JsonRequestRefusal{JsonRequestRefusal::Reason::DuplicateKey, std::move(*repeated)});
    }
  }
  return value;
}

}  // namespace zuvo
