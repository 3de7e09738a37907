/*
 * Joins the rows stored for a repository with what git and the disk say now. The folder is
 * resolved to its repository root, whose text form is the key for the stored rows; when there is
 * no root the list is empty. Git's worktree list is read once for all rows, and the further git
 * reads run only for worktrees found present.
 */
#include "git/worktree_listing.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "git/repo.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_names.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

void fill_present(WorktreeInfo& info, RepoTrust trust) {
  fs::path folder(info.row.path);
  if (auto head = git_stdout(folder, {"rev-parse", "HEAD"}, trust)) info.head = trimmed_text(*head);
  if (auto status = git_status_read(folder, trust)) info.changes = std::move(status->files);
  // Counts commits reachable from HEAD but not from the base, so two new commits on top of the
  // base give 2.
  if (auto count = git_stdout(folder, {"rev-list", "--count", info.row.base_commit + "..HEAD"}, trust)) {
    info.commits_ahead = parse_count(trimmed_text(*count)).value_or(0);
  }
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const WorktreeInfo& info) {
  to_json(out, info.row);
  out["present"] = info.present;
  out["head"] = info.head ? nlohmann::ordered_json(*info.head) : nullptr;
  out["changes"] = info.changes;
  out["commitsAhead"] = info.commits_ahead;
}

void to_json(nlohmann::ordered_json& out, const WorktreeMissionInfo& info) {
  to_json(out, info.row);
  out["reviewPresent"] = info.review_present;
}

std::optional<std::uint32_t> parse_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the value still fits 32 bits before the next step and the
    // 64-bit sum cannot wrap: 4294967295 passes, 4294967296 gives none.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::vector<WorktreeInfo>> list_worktrees(db::Database& database, const fs::path& folder, RepoTrust trust) {
  auto root = TRY(repo_root(folder, trust));
  if (!root) return std::vector<WorktreeInfo>();
  auto rows = TRY([&] {
    auto locked = database.lock();
    return worktrees_of_repo(*locked, workspace::path_text(*root));
  }());
  std::vector<WorktreeInfo> infos;
  if (rows.empty()) return infos;
  auto entries = TRY(git_worktree_list(*root, trust));
  for (auto& row : rows) {
    WorktreeInfo info{std::move(row), false, std::nullopt, {}, 0};
    // Git can go on listing a worktree whose folder was deleted, so the disk is asked first.
    if (is_existing_folder(info.row.path)) {
      const auto* entry = worktree_entry_at(entries, info.row.path);
      // A worktree switched to another branch counts as not present, and its head, changes and
      // count keep their empty defaults.
      info.present = entry && entry->branch == info.row.branch;
    }
    if (info.present) fill_present(info, trust);
    infos.push_back(std::move(info));
  }
  return infos;
}

Result<std::vector<WorktreeMissionInfo>> list_worktree_missions(db::Database& database, const fs::path& folder,
                                                                RepoTrust trust) {
  auto root = TRY(repo_root(folder, trust));
  if (!root) return std::vector<WorktreeMissionInfo>();
  auto rows = TRY([&] {
    auto locked = database.lock();
    return missions_of_repo(*locked, workspace::path_text(*root));
  }());
  std::vector<WorktreeMissionInfo> infos;
  for (auto& row : rows) {
    // Worked out before the next line moves the row away.
    bool present = row.review_path && is_existing_folder(*row.review_path);
    infos.push_back({std::move(row), present});
  }
  return infos;
}

}  // namespace zuvo::git
