// The newest commits of a repository's HEAD, read from git log in a format of unit- and
// record-separated fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct GitLogEntry {
  std::string oid;
  std::string short_oid;
  std::string author_name;
  std::string author_email;
  std::int64_t timestamp = 0;
  std::string subject;
};

// {oid, shortOid, authorName, authorEmail, timestamp, subject}
void to_json(nlohmann::ordered_json& out, const GitLogEntry& entry);

inline constexpr std::string_view kLogFormat = "--format=%H%x1f%h%x1f%an%x1f%ae%x1f%at%x1f%s%x1e";

// One record (the text between two 0x1E); none unless it has exactly six fields.
std::optional<GitLogEntry> parse_log_record(std::string_view record);
// 100 when absent, brought into 1..1000.
std::uint32_t log_count(std::optional<std::uint32_t> limit);

// The log of the repository whose top folder is `root`; empty without a first commit.
Result<std::vector<GitLogEntry>> git_log_read(const std::filesystem::path& root, std::optional<std::uint32_t> limit,
                                              RepoTrust trust);

}  // namespace zuvo::git
