// One extension's registry record, fetched with the platform fallback, and its summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "extensions/service.hpp"

namespace zuvo::extensions {

// The platform segment of record URLs; the neutral record answers when it has none.
inline constexpr const char* kTargetPlatform = "linux-x64";

struct RegistryItem {
  std::string id;
  std::string ns;
  std::string name;
  std::string version;
  std::string display_name;
  std::string description;
  bool verified = false;
  bool deprecated = false;
  std::uint64_t downloads = 0;
  std::optional<double> rating;
  std::uint64_t review_count = 0;
  std::optional<std::string> icon_url;
};

// Missing or mistyped members take their defaults; a value that is not an object gives id ".".
RegistryItem read_registry_item(const nlohmann::json& record);
// The twelve keys in their order.
void write_registry_item(nlohmann::ordered_json& out, const RegistryItem& item);
nlohmann::ordered_json registry_item_json(const RegistryItem& item);

// {base}/{ns}/{name}/linux-x64[/{version}], falling back to {base}/{ns}/{name}[/{version}] on a
// 404 or an answer with an `error` member. NotFound "{id}: {error}" when the neutral answer has an
// `error` text.
Result<nlohmann::json> fetch_extension_meta(const ExtensionService& service, const std::string& id,
                                            const std::optional<std::string>& version);

// fetch_extension_meta without a version, then the summary; any failure gives nothing.
std::optional<RegistryItem> fetch_registry_item(const ExtensionService& service, const std::string& id);

}  // namespace zuvo::extensions
