#include "extensions/registry_json.hpp"

#include "common/json_depth.hpp"
#include "common/try.hpp"
#include "common/utf8.hpp"
#include "extensions/registry_http.hpp"

namespace zuvo::extensions {

std::expected<nlohmann::json, CommandError> parse_json_document(
    std::string_view text, std::string_view what, const std::function<CommandError(std::string)>& syntax) {
  auto parsed = json_parse_bounded(text);
  if (parsed) return std::move(*parsed);
  if (parsed.error() == JsonRefusal::TooDeep) return fail(json_too_deep(what));
  // Parsed again only to word the fault: the depth is known to be bounded now.
  try {
    auto reparsed = nlohmann::json::parse(text);
    (void)reparsed;
  } catch (const nlohmann::json::exception& error) {
    return fail(syntax(error.what()));
  }
  return fail(syntax("unreadable"));
}

Result<nlohmann::json> registry_get_json(const std::string& url) {
  auto answer = TRY(registry_get_limited(url, kRegistryJsonLimit));
  return parse_json_document(answer.body, "the registry's answer", [](std::string description) {
    return CommandError::network("the registry sent something that is not JSON (" + description + ")");
  });
}

Result<std::string> registry_get_text(const std::string& url, std::uint64_t limit) {
  auto answer = TRY(registry_get_limited(url, limit));
  return repair_utf8(answer.body);
}

std::vector<std::string> json_string_list(const nlohmann::json& value, std::string_view member) {
  std::vector<std::string> list;
  if (!value.is_object()) return list;
  auto found = value.find(member);
  if (found == value.end() || !found->is_array()) return list;
  for (const auto& element : *found) {
    if (element.is_string()) list.push_back(element.get<std::string>());
  }
  return list;
}

std::optional<std::string> json_text(const nlohmann::json& value, std::string_view member) {
  if (!value.is_object()) return std::nullopt;
  auto found = value.find(member);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> json_text_at(const nlohmann::json& value, const char* pointer) {
  nlohmann::json::json_pointer at(pointer);
  if (!value.contains(at)) return std::nullopt;
  const auto& found = value.at(at);
  if (!found.is_string()) return std::nullopt;
  return found.get<std::string>();
}

}  // namespace zuvo::extensions
