/*
 * Reads a search query from JSON and stops at the first member that does not fit, returning the
 * reason as text. Only the pattern is required; other absent members keep their starting values in
 * SearchQuery, and unknown ones are ignored. The order is pattern, flags, lists, limit, so of two
 * bad members the earlier in that order is reported. An empty pattern passes here and is refused
 * by search_matcher.
 */
#include "search/query.hpp"

namespace zuvo::search {

namespace {

using Reason = std::unexpected<std::string>;

// Arrays and objects are named by kind alone, which keeps their contents out of the message.
// Signed and unsigned integers share the default branch.
std::string type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    default: return "integer `" + value.dump() + "`";
  }
}

// With 1 given for isRegex this reads "invalid type: integer `1`, expected a boolean at
// `isRegex`".
Reason wrong(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  return Reason("invalid type: " + type_name(value) + ", expected " + std::string(expected) + " at `" +
                std::string(key) + "`");
}

std::expected<std::vector<std::string>, std::string> string_list(std::string_view key, const nlohmann::json& value) {
  if (!value.is_array()) return wrong(key, value, "a sequence");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // A bad item is reported under the list's key, without its index.
    if (!item.is_string()) return wrong(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

std::expected<SearchQuery, std::string> read_search_query(const nlohmann::json& value) {
  if (!value.is_object()) return Reason("invalid type: " + type_name(value) + ", expected struct SearchQuery");
  SearchQuery query;
  auto pattern = value.find("pattern");
  if (pattern == value.end()) return Reason("missing field `pattern`");
  if (!pattern->is_string()) return wrong("pattern", *pattern, "a string");
  query.pattern = pattern->get<std::string>();
  for (auto [key, target] : {std::pair{"isRegex", &query.is_regex}, std::pair{"caseSensitive", &query.case_sensitive},
                             std::pair{"wholeWord", &query.whole_word}}) {
    auto found = value.find(key);
    if (found == value.end()) continue;
    // An explicit null counts as present, so it is refused rather than read as absent.
    if (!found->is_boolean()) return wrong(key, *found, "a boolean");
    *target = found->get<bool>();
  }
  for (auto [key, target] : {std::pair{"include", &query.include}, std::pair{"exclude", &query.exclude}}) {
    auto found = value.find(key);
    if (found == value.end()) continue;
    auto list = string_list(key, *found);
    if (!list) return Reason(list.error());
    *target = std::move(*list);
  }
  if (auto found = value.find("maxResults"); found != value.end()) {
    // The sign is tested before the conversion, or -1 would wrap to a huge limit. So 5 is taken,
    // -1 is an invalid value and 5.0, a float, an invalid type.
    if (found->is_number_integer() && (found->is_number_unsigned() || found->get<std::int64_t>() >= 0)) {
      query.max_results = found->get<std::uint64_t>();
    } else if (found->is_number_integer()) {
      return Reason("invalid value: integer `" + found->dump() + "`, expected u64 at `maxResults`");
    } else {
      return wrong("maxResults", *found, "u64");
    }
  }
  return query;
}

}  // namespace zuvo::search
