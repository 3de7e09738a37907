#include "extensions/registry_record.hpp"

#include <cmath>

#include "common/try.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/registry_json.hpp"

namespace zuvo::extensions {

namespace {

bool flag(const nlohmann::json& record, const char* member) {
  auto found = record.find(member);
  return found != record.end() && found->is_boolean() && found->get<bool>();
}

std::uint64_t count(const nlohmann::json& record, const char* member) {
  auto found = record.find(member);
  if (found == record.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  auto value = found->get<std::int64_t>();
  return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

bool has_error_member(const nlohmann::json& answer) { return answer.is_object() && answer.contains("error"); }

}  // namespace

RegistryItem read_registry_item(const nlohmann::json& record) {
  RegistryItem item;
  if (record.is_object()) {
    item.ns = json_text(record, "namespace").value_or("");
    item.name = json_text(record, "name").value_or("");
    item.version = json_text(record, "version").value_or("");
    item.display_name = json_text(record, "displayName").value_or("");
    if (item.display_name.empty()) item.display_name = item.name;
    item.description = json_text(record, "description").value_or("");
    item.verified = flag(record, "verified");
    item.deprecated = flag(record, "deprecated");
    item.downloads = count(record, "downloadCount");
    item.review_count = count(record, "reviewCount");
    if (auto rating = record.find("averageRating"); rating != record.end() && rating->is_number()) {
      double value = rating->get<double>();
      if (std::isfinite(value)) item.rating = value;
    }
    item.icon_url = json_text_at(record, "/files/icon");
  }
  item.id = item.ns + "." + item.name;
  return item;
}

void write_registry_item(nlohmann::ordered_json& out, const RegistryItem& item) {
  out["id"] = item.id;
  out["namespace"] = item.ns;
  out["name"] = item.name;
  out["version"] = item.version;
  out["displayName"] = item.display_name;
  out["description"] = item.description;
  out["verified"] = item.verified;
  out["deprecated"] = item.deprecated;
  out["downloads"] = item.downloads;
  out["rating"] = item.rating ? nlohmann::ordered_json(*item.rating) : nlohmann::ordered_json(nullptr);
  out["reviewCount"] = item.review_count;
  out["iconUrl"] = item.icon_url ? nlohmann::ordered_json(*item.icon_url) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json registry_item_json(const RegistryItem& item) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  write_registry_item(out, item);
  return out;
}

Result<nlohmann::json> fetch_extension_meta(const ExtensionService& service, const std::string& id,
                                            const std::optional<std::string>& version) {
  auto parts = TRY(split_extension_id(id));
  std::string version_segment = version ? "/" + encode_url_segment(*version) : "";
  std::string record_base = service.base_url + "/" + encode_url_segment(parts.ns) + "/" + encode_url_segment(parts.name);
  auto first = registry_get_json(record_base + "/" + kTargetPlatform + version_segment);
  if (first && !has_error_member(*first)) return std::move(*first);
  if (!first && first.error().kind() != ErrorKind::NotFound) return fail(first.error());
  auto second = TRY(registry_get_json(record_base + version_segment));
  if (auto error = json_text(second, "error")) return fail(CommandError::not_found(id + ": " + *error));
  return second;
}

std::optional<RegistryItem> fetch_registry_item(const ExtensionService& service, const std::string& id) {
  auto record = fetch_extension_meta(service, id, std::nullopt);
  if (!record) return std::nullopt;
  return read_registry_item(*record);
}

}  // namespace zuvo::extensions
