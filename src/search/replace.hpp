// search_replace's body: every match of the query in each named file replaced, line by line, and
// the file written back through the safe text write only when something changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "search/matcher.hpp"

namespace zuvo::search {

struct ReplaceResult {
  std::uint64_t files_changed = 0;
  std::uint64_t replacements = 0;
  std::vector<std::pair<std::string, std::string>> failed;  // path, the error's message
};

void to_json(nlohmann::ordered_json& out, const ReplaceResult& result);

// "<replacements> replacements in <changed> of <given> files"
std::string replace_audit_detail(const ReplaceResult& result, std::size_t paths_given);

// Appends the template with "$$", "$name", "${name}" and group numbers expanded from `groups`.
void expand_template(std::string& out, std::string_view replacement, const RE2& regex,
                     std::span<const re2::StringPiece> groups);

struct Rewritten {
  std::string text;
  std::size_t count = 0;
};

// Every line's terminator ("\r\n", "\n" or none) is kept byte for byte; empty matches are skipped.
Rewritten replace_in_text(const Matcher& matcher, std::string_view text, std::string_view replacement, bool expand);

struct ReplaceSeams {
  // Runs between a file's read and its write; tests change or delete the file here.
  std::function<void(const std::filesystem::path&)> after_read;
};

Result<ReplaceResult> search_replace_files(const std::vector<std::filesystem::path>& roots,
                                           const std::vector<std::string>& paths, const SearchQuery& query,
                                           std::string_view replacement, const ReplaceSeams& seams = {});

}  // namespace zuvo::search
