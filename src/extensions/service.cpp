/*
 * Fills in the marketplace record at start-up: the extensions folder comes from the data folder,
 * and the registry address from the environment or, failing that, the public default.
 */
#include "extensions/service.hpp"

#include <cstdlib>

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::extensions {

std::string registry_base_url(const std::optional<std::string>& configured) {
  std::string_view base = kDefaultRegistry;
  // Text that is not valid UTF-8 counts as unset, just like a blank one.
  if (configured && is_valid_utf8(*configured) && !is_blank(*configured)) base = *configured;
  return std::string(without_trailing_slashes(base));
}

void init_extension_service(ExtensionService& service, const std::filesystem::path& data_dir) {
  service.extensions_dir = data_dir / "extensions";
  const char* configured = std::getenv("ZUVO_OPENVSX_URL");
  service.base_url = registry_base_url(configured ? std::optional<std::string>(configured) : std::nullopt);
}

}  // namespace zuvo::extensions
