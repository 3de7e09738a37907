/*
 * Creates a git worktree on a branch of its own for one owner and records it in the database under
 * a mission. The request passes through the owner check, then a base check that reads the
 * repository's state in one status run, then the mission look-up or creation, the choice of id and
 * of start commit, and finally git worktree add. The row is stored last, so a stored worktree is
 * one git has made. Database locks are taken for short steps and are not held while git runs.
 */
#include "git/worktree_create.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/status.hpp"
#include "git/worktree_commits.hpp"
#include "git/worktree_names.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {


// The owner trimmed, or InvalidInput when it is empty, too long or holds a control character.
Result<std::string> checked_owner(std::string_view owner) {
  // Decoded first so that the limit counts characters and not UTF-8 bytes: an accented letter
  // counts as one. Trimming comes before the checks, so a line feed at the end is dropped while
  // one in the middle is refused.
  auto wide = to_u32(owner);
  auto chars = trim(wide);
  bool ok = !chars.empty() && chars.size() <= kOwnerMaxChars;
  for (char32_t c : chars) ok = ok && !is_control(c);
  if (!ok) {
    return fail(CommandError::invalid_input("the worktree owner must be one line of at most " +
                                            std::to_string(kOwnerMaxChars) + " characters"));
  }
  return to_utf8(chars);
}

// A free id; a failed look-up is an error, never taken as free.
Result<std::string> free_worktree_id(db::Database& database) {
  // The lock is taken anew for each try. The look-up covers worktrees of all missions and
  // repositories, because the id alone is the key.
  while (true) {
    auto id = new_short_id();
    auto locked = database.lock();
    const SqlValue params[] = {id};
    auto found = TRY(
        worktree_query_one(*locked, "SELECT " + std::string(kWorktreeColumns) + " FROM worktrees WHERE id = ?1", params));
    if (!found) return id;
  }
}

// The mission named, or a new stored one.
Result<WorktreeMission> mission_for(db::Database& database, const WorktreeRequest& request,
                                    const WorktreeBaseCheck& check) {
  // Needs a check whose `unavailable` is unset, since that is what guarantees the root and head
  // read below.
  auto locked = database.lock();
  if (request.mission_id) {
    TRY(validate_worktree_id(*request.mission_id));
    auto mission = TRY(worktree_mission_by_id(*locked, *request.mission_id));
    // Compared by path_key and not as raw text. A mission's base commit means something just in
    // its own repository, so joining it from another one is refused.
    if (path_key(mission.repo_root) != path_key(*check.repo_root)) {
      return fail(CommandError::invalid_input("mission " + *request.mission_id + " belongs to another repository"));
    }
    return mission;
  }
  auto mission = new_worktree_mission(*check.repo_root, *check.head, check.branch, request.objective);
  TRY(insert_worktree_mission(*locked, mission));
  return mission;
}

Result<std::string> start_commit(const fs::path& repo, const WorktreeMission& mission,
                                 const std::optional<std::string>& base, RepoTrust trust) {
  // The mission's base and not the current HEAD: when a worktree joins an older mission after HEAD
  // has moved, it still starts where the others did.
  if (!base) return mission.base_commit;
  auto refused = CommandError::invalid_input(*base + " is not a commit built on the mission's base");
  // Asked first so that an unknown revision gives this InvalidInput; is_ancestor would answer it
  // with git's own error.
  if (!commit_exists(repo, *base, trust)) return fail(refused);
  // A commit counts as its own ancestor, so the mission's base itself is accepted.
  auto built_on = TRY(is_ancestor(repo, mission.base_commit, *base, trust));
  if (!built_on) return fail(refused);
  return *base;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const WorktreeBaseCheck& check) {
  out = nlohmann::ordered_json::object();
  out["folder"] = check.folder;
  out["repoRoot"] = optional_json(check.repo_root);
  out["branch"] = optional_json(check.branch);
  out["head"] = optional_json(check.head);
  out["uncommitted"] = check.uncommitted;
  out["uncommittedCount"] = check.uncommitted_count;
  out["unavailable"] = optional_json(check.unavailable);
}

// A folder that cannot hold worktrees is a successful result with `unavailable` set, and an error
// means the status could not be read. When `unavailable` is unset, repo_root and head are both
// set.
Result<WorktreeBaseCheck> worktree_base_check(const fs::path& folder, RepoTrust trust) {
  WorktreeBaseCheck check;
  check.folder = workspace::path_text(folder);
  // One status run answers the root, the branch, the last commit and the uncommitted files.
  auto status = TRY(git_status_read(folder, trust));
  if (!status.repo_root) {
    check.unavailable = "the folder is not a git repository";
    return check;
  }
  check.repo_root = status.repo_root;
  if (!status.head_oid) {
    check.unavailable = "the repository has no commits yet (worktrees start from the last commit)";
    return check;
  }
  // With a detached HEAD there is no branch to name, so it stays unset and the mission gets no
  // base branch.
  if (!status.detached) check.branch = status.branch;
  check.head = status.head_oid;
  fs::path top(*status.repo_root);
  // The full count, while the list below stops at kUncommittedListed, so the count can exceed the
  // list's length.
  check.uncommitted_count = static_cast<std::uint32_t>(status.files.size());
  for (const auto& file : status.files) {
    if (check.uncommitted.size() == kUncommittedListed) break;
    check.uncommitted.push_back(repo_relative_path(top, file.path));
  }
  return check;
}

CommandError uncommitted_changes_error(std::uint32_t count) {
  return CommandError::conflict(
      "Your checkout has " + std::to_string(count) + " uncommitted change" + (count == 1 ? "" : "s") +
      ". Worktrees start from the last commit (HEAD); your changes stay in your checkout and are not seen by the "
      "agents. Confirm to go on; ZUVOFORGE never stashes or commits them for you.");
}

WorktreeMission new_worktree_mission(const std::string& repo_root, const std::string& head,
                                     const std::optional<std::string>& branch,
                                     const std::optional<std::string>& objective) {
  WorktreeMission mission;
  mission.id = "m" + new_short_id();
  mission.repo_root = repo_root;
  mission.base_commit = head;
  mission.base_branch = branch;
  if (objective) {
    auto wide = to_u32(*objective);
    auto chars = trim(wide);
    // Cut while still in code points, so the limit never splits a UTF-8 sequence. An objective of
    // blanks alone stays unset.
    if (!chars.empty()) mission.objective = to_utf8(chars.substr(0, kObjectiveMaxChars));
  }
  // Shares the "zuvo/<mission id>/" prefix with the worktree branches: mission "m1" has
  // "zuvo/m1/review", beside names like "zuvo/m1/<owner slug>-<id>".
  mission.review_branch = "zuvo/" + mission.id + "/review";
  mission.created_ms = mission.updated_ms = now_ms();
  return mission;
}

fs::path repo_worktrees_folder(const fs::path& data_dir, const std::string& repo_root) {
  return data_dir / "worktrees" / repo_folder_id(repo_root);
}

Result<Worktree> create_worktree(db::Database& database, const WorktreeRequest& request, RepoTrust trust) {
  auto owner = TRY(checked_owner(request.owner));
  auto check = TRY(worktree_base_check(request.folder, trust));
  if (check.unavailable) {
    return fail(CommandError::invalid_input("one worktree per agent is not possible here: " + *check.unavailable));
  }
  // Checked before anything is stored or created, so a caller can ask the user and repeat the
  // request with allow_uncommitted set.
  if (check.uncommitted_count > 0 && !request.allow_uncommitted) {
    return fail(uncommitted_changes_error(check.uncommitted_count));
  }
  fs::path repo(*check.repo_root);
  auto mission = TRY(mission_for(database, request, check));
  auto id = TRY(free_worktree_id(database));
  // The id at the end keeps branches apart when one owner has several worktrees in a mission; "-b"
  // below fails if the branch already exists.
  std::string branch = "zuvo/" + mission.id + "/" + owner_slug(owner) + "-" + id;
  auto folder = repo_worktrees_folder(request.data_dir, *check.repo_root);
  std::error_code made;
  // Makes just the folder the repository's worktrees share, and it is no error if it exists; git
  // creates the last part, named by the id.
  fs::create_directories(folder, made);
  if (made) return fail(io_error_at(made, folder));
  auto path = folder / id;
  auto start = TRY(start_commit(repo, mission, request.base, trust));
  std::vector<std::string> args = {"worktree", "add", "--quiet", "-b", branch, path.string(), start};
  TRY(require_success(run_git(repo, args, trust)));
  Worktree row;
  row.id = id;
  row.repo_root = *check.repo_root;
  // Resolved after git has run, because the folder does not exist before that.
  row.path = workspace::path_text(canonical_or_self(path));
  row.branch = std::move(branch);
  row.base_commit = start;
  row.owner = owner;
  row.mission_id = mission.id;
  row.state = "active";
  row.created_ms = row.updated_ms = now_ms();
  auto locked = database.lock();
  TRY(insert_worktree(*locked, row));
  return row;
}

}  // namespace zuvo::git
