#include "extensions/search.hpp"

#include <algorithm>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/registry_json.hpp"
#include "extensions/registry_record.hpp"
#include "extensions/versions.hpp"

namespace zuvo::extensions {

namespace {

constexpr std::uint64_t kDefaultPageSize = 50;
constexpr std::uint64_t kMaxPageSize = 100;
constexpr std::uint64_t kDocumentLimit = std::uint64_t{8} << 20;

std::optional<std::uint64_t> non_negative(const nlohmann::json& value, const char* member) {
  auto found = value.find(member);
  if (found == value.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  auto signed_value = found->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

std::vector<std::string> extension_ref_list(const nlohmann::json& record, const char* member) {
  std::vector<std::string> ids;
  auto found = record.find(member);
  if (found == record.end() || !found->is_array()) return ids;
  for (const auto& element : *found) {
    auto ns = json_text(element, "namespace");
    auto name = json_text(element, "extension");
    if (ns && name) ids.push_back(*ns + "." + *name);
  }
  return ids;
}

std::vector<std::string> newest_first(const nlohmann::json& record) {
  std::vector<std::string> versions;
  auto found = record.find("allVersions");
  if (found == record.end() || !found->is_object()) return versions;
  // nlohmann keeps object keys in ascending byte order.
  for (const auto& [key, value] : found->items()) {
    if (!key.empty() && key[0] >= '0' && key[0] <= '9') versions.push_back(key);
  }
  std::stable_sort(versions.begin(), versions.end(),
                   [](const std::string& a, const std::string& b) { return compare_versions(a, b) > 0; });
  return versions;
}

std::optional<std::string> fetched_text(const std::optional<std::string>& url) {
  if (!url) return std::nullopt;
  auto text = registry_get_text(*url, kDocumentLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

Status check_search_text(const std::string& query) {
  if (query.size() > kSearchTextMax) return fail(CommandError::invalid_input("the search is too long"));
  return {};
}

std::string search_url(const std::string& base_url, const std::string& query, std::optional<std::uint64_t> offset,
                       std::optional<std::uint64_t> size) {
  std::uint64_t page = std::clamp<std::uint64_t>(size.value_or(kDefaultPageSize), 1, kMaxPageSize);
  std::string head = base_url + "/-/search?size=" + std::to_string(page) + "&offset=" + std::to_string(offset.value_or(0));
  std::string text = trimmed_text(query);
  if (text.empty()) return head + "&sortBy=downloadCount&sortOrder=desc";
  return head + "&sortBy=relevance&sortOrder=desc&includeAllVersions=false&query=" + encode_url_segment(text);
}

Result<nlohmann::ordered_json> search_registry(const ExtensionService& service, const std::string& query,
                                               std::optional<std::uint64_t> offset, std::optional<std::uint64_t> size) {
  TRY(check_search_text(query));
  auto answer = TRY(registry_get_json(search_url(service.base_url, query, offset, size)));
  nlohmann::ordered_json page = {{"total", 0}, {"offset", offset.value_or(0)}, {"items", nlohmann::ordered_json::array()}};
  if (!answer.is_object()) return page;
  page["total"] = non_negative(answer, "totalSize").value_or(0);
  page["offset"] = non_negative(answer, "offset").value_or(offset.value_or(0));
  if (auto items = answer.find("extensions"); items != answer.end() && items->is_array()) {
    for (const auto& element : *items) page["items"].push_back(registry_item_json(read_registry_item(element)));
  }
  return page;
}

Result<nlohmann::ordered_json> extension_details(const ExtensionService& service, const std::string& id) {
  auto record = TRY(fetch_extension_meta(service, id, std::nullopt));
  auto readme_url = json_text_at(record, "/files/readme");
  auto readme = fetched_text(readme_url);
  auto changelog = fetched_text(json_text_at(record, "/files/changelog"));
  nlohmann::ordered_json manifest = nullptr;
  if (auto manifest_url = json_text_at(record, "/files/manifest")) {
    if (auto fetched = registry_get_json(*manifest_url)) manifest = nlohmann::ordered_json(*fetched);
  }
  std::optional<std::string> file_base;
  if (readme_url) {
    if (auto slash = readme_url->rfind('/'); slash != std::string::npos) file_base = readme_url->substr(0, slash + 1);
  }
  auto publisher = json_text_at(record, "/publishedBy/fullName");
  if (!publisher) publisher = json_text(record, "namespaceDisplayName");

  nlohmann::ordered_json out = registry_item_json(read_registry_item(record));
  out["publisher"] = text_or_null(publisher);
  out["license"] = text_or_null(json_text(record, "license"));
  out["categories"] = json_string_list(record, "categories");
  out["tags"] = json_string_list(record, "tags");
  out["repository"] = text_or_null(json_text(record, "repository"));
  out["homepage"] = text_or_null(json_text(record, "homepage"));
  out["published"] = text_or_null(json_text(record, "timestamp"));
  out["targetPlatform"] = text_or_null(json_text(record, "targetPlatform"));
  out["versions"] = newest_first(record);
  out["dependencies"] = extension_ref_list(record, "dependencies");
  out["bundled"] = extension_ref_list(record, "bundledExtensions");
  out["readme"] = text_or_null(readme);
  out["changelog"] = text_or_null(changelog);
  out["fileBase"] = text_or_null(file_base);
  out["manifest"] = std::move(manifest);
  return out;
}

}  // namespace zuvo::extensions
