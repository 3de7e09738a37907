// Summaries of many extensions at once, fetched six at a time, and registry icons as data URLs
// with a process-wide cache.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "extensions/registry_record.hpp"
#include "extensions/service.hpp"

namespace zuvo::extensions {

inline constexpr std::size_t kInfoIdsMax = 200;
inline constexpr std::size_t kInfoGroup = 6;
inline constexpr std::uint64_t kIconLimit = std::uint64_t{4} << 20;

// InvalidInput "too many extensions at once" past 200 ids.
Status check_info_ids(const std::vector<std::string>& ids);

// One position per id, in order: groups of six run one after the other, the ids of a group at once.
Result<std::vector<std::optional<RegistryItem>>> fetch_extensions_parallel(const ExtensionService& service,
                                                                          const std::vector<std::string>& ids);

// The first three "/"-separated chunks: scheme, "", host[:port].
std::string url_origin(const std::string& url);

// "data:{type};base64,{bytes}" of a file on the registry's own origin; cached by URL.
Result<std::string> registry_icon(ExtensionService& service, const std::string& url);

}  // namespace zuvo::extensions
