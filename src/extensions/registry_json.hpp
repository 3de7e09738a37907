// Registry answers as JSON and text, with their size caps, and the JSON readers of the marketplace.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"

namespace zuvo::extensions {

inline constexpr std::uint64_t kRegistryJsonLimit = std::uint64_t{16} << 20;

// One JSON document, nesting bounded; the parser's description on a syntax fault, the nesting
// error (json_too_deep) when too deep.
std::expected<nlohmann::json, CommandError> parse_json_document(std::string_view text, std::string_view what,
                                                                const std::function<CommandError(std::string)>& syntax);

// GET, at most 16 MiB, parsed: Network "the registry sent something that is not JSON ({})".
Result<nlohmann::json> registry_get_json(const std::string& url);
// GET, at most `limit` bytes, as UTF-8 with invalid sequences replaced.
Result<std::string> registry_get_text(const std::string& url, std::uint64_t limit);

// The string elements of the array member `member` of an object, in order.
std::vector<std::string> json_string_list(const nlohmann::json& value, std::string_view member);
// The text member `member` of an object, if it is one.
std::optional<std::string> json_text(const nlohmann::json& value, std::string_view member);
// The text at a JSON pointer, if there is one.
std::optional<std::string> json_text_at(const nlohmann::json& value, const char* pointer);

}  // namespace zuvo::extensions
