// search_workspace's body: every text file of the open workspace's roots that the ignore rules and
// the query's globs let through, matched on several threads, gathered up to the query's limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "search/file_matches.hpp"
#include "search/query.hpp"

namespace zuvo::search {

inline constexpr std::uint64_t kMaxResultsCap = 100000;
inline constexpr std::uint64_t kSearchFileLimit = 4'194'304;
inline constexpr std::size_t kMaxSearchThreads = 12;

struct FileMatches {
  std::string path;
  std::vector<SearchMatch> matches;
};

struct SearchResult {
  std::vector<FileMatches> files;
  std::uint64_t total_matches = 0;
  std::uint64_t files_searched = 0;
  bool truncated = false;
  std::uint64_t duration_ms = 0;
};

void to_json(nlohmann::ordered_json& out, const FileMatches& file);
void to_json(nlohmann::ordered_json& out, const SearchResult& result);

// 0 counts as 1; above 100,000 as 100,000.
std::uint64_t effective_limit(std::uint64_t max_results);

// Processors this thread may run on, at least 1 and at most 12.
std::size_t search_threads();

// `threads` 0 means search_threads().
Result<SearchResult> search_run(const std::vector<std::filesystem::path>& roots, const SearchQuery& query,
                                std::size_t threads = 0);

// Full Unicode lower case of each path, compared byte by byte; stable.
void sort_by_folded_path(std::vector<FileMatches>& files);

}  // namespace zuvo::search
