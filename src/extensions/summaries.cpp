/*
 * Looks up many registry records in small groups of threads and turns registry icons into data
 * URLs. Each lookup thread writes only to its own position in a vector sized beforehand, so
 * results need no lock and stay in the order of the ids. Icons are fetched outside the cache's
 * mutex, which guards just the find and the store.
 */
#include "extensions/summaries.hpp"

#include <exception>
#include <thread>

#include "common/base64.hpp"
#include "common/try.hpp"
#include "extensions/media_types.hpp"
#include "extensions/registry_http.hpp"

namespace zuvo::extensions {

Status check_info_ids(const std::vector<std::string>& ids) {
  if (ids.size() > kInfoIdsMax) return fail(CommandError::invalid_input("too many extensions at once"));
  return {};
}

Result<std::vector<std::optional<RegistryItem>>> fetch_extensions_parallel(const ExtensionService& service,
                                                                          const std::vector<std::string>& ids) {
  std::vector<std::optional<RegistryItem>> items(ids.size());
  for (std::size_t group = 0; group < ids.size(); group += kInfoGroup) {
    std::vector<std::jthread> lookups;
    try {
      for (std::size_t at = group; at < std::min(ids.size(), group + kInfoGroup); ++at) {
        lookups.emplace_back([&service, &ids, &items, at] {
          // A fault inside one lookup leaves its position empty and the others as they are.
          try {
            items[at] = fetch_registry_item(service, ids[at]);
          } catch (const std::exception&) {
            items[at].reset();
          }
        });
      }
    } catch (const std::system_error& error) {
      // Threads already started are joined as lookups goes out of scope, before the items they
      // write to are destroyed.
      return fail(CommandError::internal(std::string("background task failed: ") + error.what()));
    }
    // Joined in order as the group's threads end; the next group starts after all of them.
    lookups.clear();
  }
  return items;
}

std::string url_origin(const std::string& url) {
  std::size_t end = 0;
  for (int chunk = 0; chunk < 3; ++chunk) {
    end = url.find('/', end);
    if (end == std::string::npos) return url;
    if (chunk < 2) ++end;
  }
  return url.substr(0, end);
}

Result<std::string> registry_icon(ExtensionService& service, const std::string& url) {
  if (url_origin(url) != url_origin(service.base_url)) {
    return fail(CommandError::invalid_input("not a registry file: " + url));
  }
  {
    std::lock_guard lock(service.icon_cache_mutex);
    if (auto cached = service.icon_cache.find(url); cached != service.icon_cache.end()) return cached->second;
  }
  // Two callers may fetch the same new URL at once; the later store then replaces the earlier.
  auto answer = TRY(registry_get_limited(url, kIconLimit));
  std::string type = answer.head.content_type.value_or("text/plain");
  // Parameters are cut off the type; one that is still not an image gives way to a type judged
  // from the URL.
  type = type.substr(0, type.find(';'));
  if (!type.starts_with("image/")) type = extension_media_type(url).value_or("image/png");
  std::string data_url = "data:" + type + ";base64," + base64_encode(answer.body);
  std::lock_guard lock(service.icon_cache_mutex);
  service.icon_cache[url] = data_url;
  return data_url;
}

}  // namespace zuvo::extensions
