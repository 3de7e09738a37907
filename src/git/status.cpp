/*
 * Runs git status and turns its records into a GitStatus that can be written as JSON.
 * git_status_read finds the repository's top while the status is already running, and parse_status
 * splits the output at NUL bytes, sending header records to read_header and building a file entry
 * from each change record. A status without repo_root means "no repository", which git_status_all
 * uses to leave such roots out.
 */
#include "git/status.hpp"

#include <charconv>
#include <future>
#include <optional>
#include <system_error>

#include "common/try.hpp"
#include "common/utf8.hpp"
#include "git/repo.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

std::string letter(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

// "+N" / "-N" counts: digits after the sign (one more "+" allowed); 0 when unreadable or too large.
std::uint32_t read_count(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be digits: "12" gives 12, while "12x" stops early and 4294967296
  // overflows, and both give 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

void read_header(GitStatus& status, std::string_view text) {
  auto space = text.find(' ');
  auto name = text.substr(0, space);
  auto value = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  if (name == "branch.oid") {
    // "(initial)" stands for a branch without commits, so head_oid stays empty.
    if (value != "(initial)") status.head_oid = std::string(value);
  } else if (name == "branch.head") {
    if (value == "(detached)") status.detached = true;
    else status.branch = std::string(value);
  } else if (name == "branch.upstream") {
    status.upstream = std::string(value);
  } else if (name == "branch.ab") {
    // The sign, not the position, picks the counter: "+2 -1" sets ahead to 2 and behind to 1.
    while (!value.empty()) {
      auto end = value.find(' ');
      auto token = value.substr(0, end);
      value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
      if (token.starts_with('+')) status.ahead = read_count(token.substr(1));
      else if (token.starts_with('-')) status.behind = read_count(token.substr(1));
    }
  }
}

// The text after the n-th space, or "" when there are fewer.
std::string_view after_spaces(std::string_view record, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = record.find(' ', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return record.substr(at);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const GitFileStatus& file) {
  out = nlohmann::ordered_json::object();
  out["path"] = file.path;
  out["origPath"] = file.orig_path ? nlohmann::ordered_json(*file.orig_path) : nullptr;
  out["index"] = letter(file.index);
  out["worktree"] = letter(file.worktree);
  out["untracked"] = file.untracked;
  out["conflicted"] = file.conflicted;
}

void to_json(nlohmann::ordered_json& out, const GitStatus& status) {
  out = nlohmann::ordered_json::object();
  out["repoRoot"] = status.repo_root ? nlohmann::ordered_json(*status.repo_root) : nullptr;
  out["branch"] = status.branch ? nlohmann::ordered_json(*status.branch) : nullptr;
  out["detached"] = status.detached;
  out["headOid"] = status.head_oid ? nlohmann::ordered_json(*status.head_oid) : nullptr;
  out["upstream"] = status.upstream ? nlohmann::ordered_json(*status.upstream) : nullptr;
  out["ahead"] = status.ahead;
  out["behind"] = status.behind;
  // Each element goes through the GitFileStatus overload of to_json above.
  out["files"] = status.files;
}

GitStatus parse_status(const fs::path& root, std::string_view output) {
  GitStatus status;
  status.repo_root = workspace::path_text(root);
  std::vector<std::string_view> records;
  while (!output.empty()) {
    auto end = output.find('\0');
    auto record = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    // Dropping empty records is what makes record[0] valid in the loop below.
    if (!record.empty()) records.push_back(record);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto record = records[i];
    if (record.size() >= 2 && record.starts_with("# ")) {
      read_header(status, record.substr(2));
      continue;
    }
    // The number of spaces before the path, which differs by record type. An ordinary change has
    // eight fields ahead of it, a rename or copy adds a score, and an unmerged entry carries more
    // modes and object names.
    int fields = 0;
    switch (record[0]) {
      case '1': fields = 8; break;
      case '2': fields = 9; break;
      case 'u': fields = 10; break;
      case '?':
        // "? my file" gives "my file"; the min keeps substr from throwing on a record that is a
        // lone "?".
        status.files.push_back({git_path_to_native(root, record.substr(std::min<std::size_t>(2, record.size()))),
                                std::nullopt, U'.', U'?', true, false});
        continue;
      default: continue;
    }
    GitFileStatus file;
    // In "1 .M N... " the second field is ".M": nothing changed in the index, modified in the work
    // tree. A missing letter counts as ".", unchanged.
    auto xy = after_spaces(record, 1);
    xy = xy.substr(0, xy.find(' '));
    auto code = code_points(xy);
    file.index = code.size() > 0 ? code[0] : U'.';
    file.worktree = code.size() > 1 ? code[1] : U'.';
    file.path = git_path_to_native(root, after_spaces(record, fields));
    // With -z the old path of a rename is a record of its own. Advancing i consumes it; otherwise
    // the next pass would parse a file name as a status record.
    if (record[0] == '2' && i + 1 < records.size()) file.orig_path = git_path_to_native(root, records[++i]);
    file.conflicted = record[0] == 'u';
    status.files.push_back(std::move(file));
  }
  return status;
}

Result<GitStatus> git_status_read(const fs::path& path, RepoTrust trust) {
  auto folder = nearest_folder(path);
  if (!folder) return GitStatus{};
  const std::vector<std::string> args = {"status", "--porcelain=v2", "--branch", "-z", "--untracked-files=all"};
  // The status runs beside the look-up of the top folder rather than after it: its paths are
  // relative to the top from whichever folder of the work tree it runs in.
  std::optional<std::future<Result<GitOutput>>> beside;
  try {
    // The task borrows folder and args by reference. That holds on every return path, because the
    // future is declared after them and its destructor waits for the task to finish.
    beside = std::async(std::launch::async, [&folder, &args, trust] { return run_git(*folder, args, trust); });
  } catch (const std::system_error&) {
    // No thread to spare: the status runs after the look-up.
  }
  auto root = repo_root(*folder, trust);
  std::optional<Result<GitOutput>> ran;
  if (beside) ran = beside->get();
  // The look-up's result is judged before the status: outside a repository git status fails too,
  // and that error must give way to the empty status.
  if (!root) return fail(root.error());
  if (!*root) return GitStatus{};
  auto output = TRY(require_success(ran ? std::move(*ran) : run_git(*folder, args, trust)));
  // Paths are kept as bytes until they become text once, in the answer.
  return parse_status(**root, output.stdout_bytes);
}

Result<std::vector<GitStatus>> git_status_all(std::span<const fs::path> roots, RepoTrust trust) {
  std::vector<GitStatus> out;
  for (const auto& root : roots) {
    auto status = TRY(git_status_read(root, trust));
    if (!status.repo_root) continue;
    bool seen = false;
    // Two roots inside one repository yield equal repo_root texts, so the second status is read
    // but dropped, and the order of first appearance is kept.
    for (const auto& earlier : out) seen = seen || earlier.repo_root == status.repo_root;
    if (!seen) out.push_back(std::move(status));
  }
  return out;
}

}  // namespace zuvo::git
