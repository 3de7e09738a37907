/*
 * Runs git log and cuts its text in two steps: git_log_read splits at 0x1E into records, and
 * parse_log_record splits each at 0x1F into fields. Fields are taken by position alone, so their
 * order must match kLogFormat.
 */
#include "git/log.hpp"

#include <algorithm>
#include <charconv>

#include "common/try.hpp"
#include "git/repo.hpp"

namespace zuvo::git {

namespace {

std::int64_t read_timestamp(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return 0;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number in range: "12x" parses as 12 but stops before the end, so it
  // gives 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const GitLogEntry& entry) {
  out = nlohmann::ordered_json::object();
  out["oid"] = entry.oid;
  out["shortOid"] = entry.short_oid;
  out["authorName"] = entry.author_name;
  out["authorEmail"] = entry.author_email;
  out["timestamp"] = entry.timestamp;
  out["subject"] = entry.subject;
}

std::optional<GitLogEntry> parse_log_record(std::string_view record) {
  while (record.starts_with('\n')) record.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (true) {
    auto end = record.find('\x1f');
    parts.push_back(record.substr(0, end));
    if (end == std::string_view::npos) break;
    record.remove_prefix(end + 1);
  }
  // A subject holding 0x1F makes seven parts, and the record is dropped.
  if (parts.size() != 6) return std::nullopt;
  return GitLogEntry{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                     std::string(parts[3]), read_timestamp(parts[4]), std::string(parts[5])};
}

// A limit of 0 becomes 1, and 5000 becomes 1000.
std::uint32_t log_count(std::optional<std::uint32_t> limit) { return std::clamp<std::uint32_t>(limit.value_or(100), 1, 1000); }

Result<std::vector<GitLogEntry>> git_log_read(const std::filesystem::path& root, std::optional<std::uint32_t> limit,
                                              RepoTrust trust) {
  // git log fails on a branch without commits, so that case is answered before it runs.
  auto has_commit = TRY(has_head_commit(root, trust));
  if (!has_commit) return std::vector<GitLogEntry>{};
  auto text = TRY(git_stdout(root, {"log", "-n" + std::to_string(log_count(limit)), std::string(kLogFormat)}, trust));
  std::vector<GitLogEntry> entries;
  std::string_view rest = text;
  while (true) {
    auto end = rest.find('\x1e');
    // The line end after the last 0x1E comes through here too; it parses as one empty field and is
    // skipped.
    if (auto entry = parse_log_record(rest.substr(0, end))) entries.push_back(std::move(*entry));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace zuvo::git
