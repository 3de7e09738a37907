// Registry search pages and the details of one extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "extensions/service.hpp"

namespace zuvo::extensions {

inline constexpr std::size_t kSearchTextMax = 200;

// InvalidInput "the search is too long" past 200 bytes as passed; checked before any request.
Status check_search_text(const std::string& query);

// The search URL: relevance order for a text, download order for a blank one; size clamped to
// 1..100 (50 when absent), offset unchanged (0 when absent).
std::string search_url(const std::string& base_url, const std::string& query, std::optional<std::uint64_t> offset,
                       std::optional<std::uint64_t> size);

// {"total", "offset", "items"}.
Result<nlohmann::ordered_json> search_registry(const ExtensionService& service, const std::string& query,
                                               std::optional<std::uint64_t> offset, std::optional<std::uint64_t> size);

// The summary fields followed by publisher, links, lists, versions (newest first), and the readme,
// changelog and manifest fetched from the record's file addresses (null when they cannot be).
Result<nlohmann::ordered_json> extension_details(const ExtensionService& service, const std::string& id);

}  // namespace zuvo::extensions
