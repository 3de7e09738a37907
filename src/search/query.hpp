// The query of the workspace search and of search-and-replace, as the search view sends it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::search {

inline constexpr std::uint64_t kDefaultMaxResults = 5000;

struct SearchQuery {
  std::string pattern;
  bool is_regex = false;
  bool case_sensitive = false;
  bool whole_word = false;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  std::uint64_t max_results = kDefaultMaxResults;
};

// The object form with camelCase keys; unknown keys are ignored, null and wrong types refused.
// The error is the reader's reason, for the command's argument error.
std::expected<SearchQuery, std::string> read_search_query(const nlohmann::json& value);

}  // namespace zuvo::search
