/*
 * Turns ignore-file lines into compiled globs and decides whether a path is ignored. add_text
 * feeds lines to add_line, which strips the syntax that Glob does not know, such as negation,
 * anchoring and the folder slash, and appends a rule. matched depends on that order, as it
 * searches from the newest rule back.
 */
#include "indexing/ignore_rules.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/utf8.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::indexing {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::expected<void, std::string> IgnoreRules::add_line(std::string_view line) {
  if (line.starts_with('#')) return {};
  // A tail of backslash and space is an escaped space that belongs to the name, so trimming is
  // skipped.
  if (!line.ends_with("\\ ")) {
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
  }
  if (line.empty()) return {};

  bool whitelist = false;
  bool anchored = false;
  if (line.starts_with("\\!") || line.starts_with("\\#")) {
    // Drops just the backslash, so the '!' or '#' stays as the first character of the name.
    line.remove_prefix(1);
  } else {
    if (line.starts_with('!')) {
      whitelist = true;
      line.remove_prefix(1);
    }
    if (line.starts_with('/')) {
      anchored = true;
      line.remove_prefix(1);
    }
  }
  bool dir_only = false;
  if (line.ends_with('/')) {
    dir_only = true;
    line.remove_suffix(1);
    if (line.ends_with('\\')) line.remove_suffix(1);
  }
  if (line.empty()) return {};

  std::string pattern(line);
  // A rule without a '/' matches a name at any depth; one with a '/' matches from the folder.
  bool has_doublestar_prefix = pattern.starts_with("**/") || pattern == "**";
  if (!anchored && pattern.find('/') == std::string::npos && !has_doublestar_prefix) pattern = "**/" + pattern;
  // "dir/**" means everything inside dir but not dir itself.
  if (pattern.ends_with("/**")) pattern += "/*";

  auto glob = Glob::compile(pattern);
  if (!glob) return std::unexpected(glob.error());
  rules_.push_back({std::move(*glob), whitelist, dir_only});
  if (whitelist) ++whitelists_;
  return {};
}

void IgnoreRules::add_text(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    (void)add_line(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

RuleMatch IgnoreRules::matched(std::string_view relative, bool is_dir) const {
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    // A file below an ignored folder is not matched by the folder's rule: "build/" gives None for
    // the file "build/x".
    if (it->dir_only && !is_dir) continue;
    if (it->glob.matches(relative)) return it->whitelist ? RuleMatch::Whitelist : RuleMatch::Ignore;
  }
  return RuleMatch::None;
}

bool read_small_file(int dir_fd, const char* name, std::string& out) {
  out.clear();
  // O_NONBLOCK keeps the open itself from waiting on a FIFO without a writer; the file type can be
  // checked only afterwards.
  platform::UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return false;
  struct stat info {};
  // A FIFO or device under an ignore file's name must never block the walk.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    // On this failure out may already hold the part read so far.
    if (got < 0) return false;
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace zuvo::indexing
