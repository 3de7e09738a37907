/*
 * Builds the review pane's two views of a worktree. Both start from the checked entry, whose row
 * supplies the folder and the base commit. The diff loads the worktree into a temporary index and
 * compares that with the base. The file view vets the path as text, then reads the current side
 * from disk and the base side through git; a side with nothing to show stays empty.
 */
#include "git/worktree_view.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/text.hpp"
#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "filesystem/fd_io.hpp"
#include "filesystem/text_codec.hpp"
#include "filesystem/text_file.hpp"
#include "git/worktree_entry.hpp"
#include "git/worktree_index.hpp"
#include "git/worktree_names.hpp"
#include "platform/unique_fd.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;
using filesystem::kTextFileLimit;

namespace {

// The path trimmed; InvalidInput when empty or holding a NUL, OutsideWorkspace when absolute or
// stepping up. Names stay byte for byte ("\" and ":" are ordinary characters here).
Result<std::string> view_relative_path(std::string_view path) {
  auto wide = to_u32(path);
  auto text = to_utf8(trim(wide));
  if (text.empty() || text.find('\0') != std::string::npos) {
    return fail(CommandError::invalid_input("not a repository-relative path: " + quoted_text(text)));
  }
  if (text.front() == '/') return fail(CommandError::outside_workspace(text));
  // Whole components are compared, so "a/../b" is refused while "a..b/c" passes.
  for (const auto& part : fs::path(text)) {
    if (part == "..") return fail(CommandError::outside_workspace(text));
  }
  return text;
}

// Bytes that do not decode as text give none, so such a file looks the same to the front end as an
// absent one.
std::optional<std::string> decoded(std::string&& bytes) {
  auto text = filesystem::decode_text(std::move(bytes));
  if (!text) return std::nullopt;
  return std::move(text->text);
}

// The current side: none when there is no regular file to read.
Result<std::optional<std::string>> current_side(const fs::path& worktree, const std::string& relative) {
  fs::path full = worktree / relative;
  std::error_code error;
  // Resolving links catches what the textual check cannot see: a link inside the worktree that
  // leads out of it. A deleted file fails to resolve and gives none, not an error.
  auto real = fs::canonical(full, error);
  if (error) return std::optional<std::string>();
  std::string inside = path_key(canonical_or_self(worktree));
  // The added "/" keeps siblings out: for a worktree at /w/a, the file /w/ab/x does not start with
  // "/w/a/". The root already ends in one.
  if (!path_key(real).starts_with(inside == "/" ? inside : inside + "/")) {
    return fail(CommandError::outside_workspace(relative));
  }
  // Non-blocking, so that a pipe or device behind the name can never hold the call.
  platform::UniqueFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return std::optional<std::string>();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::optional<std::string>();
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kTextFileLimit) return fail(CommandError::too_large(relative, size, kTextFileLimit));
  // Asking for one byte over the limit exposes a file that grew after fstat: it is refused as too
  // large, not silently cut.
  auto bytes = filesystem::read_up_to(fd.get(), kTextFileLimit + 1, size);
  if (!bytes) return std::optional<std::string>();
  if (bytes->size() > kTextFileLimit) return fail(CommandError::too_large(relative, bytes->size(), kTextFileLimit));
  return decoded(std::move(*bytes));
}

Result<std::optional<std::string>> base_side(const fs::path& repo, const std::string& base,
                                             const std::string& relative, RepoTrust trust) {
  std::vector<std::string> args = {"show", base + ":" + relative};
  GitRunOptions options;
  options.stdout_limit = kTextFileLimit;
  auto output = TRY(run_git_with(repo, args, trust, options));
  if (output.stdout_over_limit) {
    return fail(CommandError::too_large(relative, output.stdout_bytes.size(), kTextFileLimit));
  }
  // Git fails when the path does not exist at the base commit, as with a newly added file, so a
  // failed run means no original side.
  if (output.status != 0) return std::optional<std::string>();
  return decoded(std::move(output.stdout_bytes));
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const WorktreeFileVersions& versions) {
  out = nlohmann::ordered_json::object();
  out["path"] = versions.path;
  // Null marks a missing side; an empty file stays an empty string.
  out["original"] = versions.original ? nlohmann::ordered_json(*versions.original) : nullptr;
  out["modified"] = versions.modified ? nlohmann::ordered_json(*versions.modified) : nullptr;
}

Result<DiffText> worktree_diff(db::Database& database, std::string_view id, RepoTrust trust) {
  auto checked = TRY(check_worktree_entry(database, id, trust));
  fs::path folder(checked.row.path);
  std::string text;
  {
    TempIndex index;
    // The index must be filled before the diff: "--cached" compares it with the base commit, which
    // is how committed and uncommitted changes land in one text.
    TRY(fill_from_worktree(index, folder, trust));
    std::vector<std::string> args = {"diff", "--cached", "--no-color", "--no-ext-diff", "-M"};
    // Textconv filters are commands named by git configuration, so an untrusted repository is
    // diffed without them. External diff programs are off at either trust level.
    if (trust == RepoTrust::Untrusted) args.emplace_back("--no-textconv");
    args.push_back(checked.row.base_commit);
    text = TRY(git_stdout(folder, args, trust, index.env()));
  }
  return truncate_diff(std::move(text), kWorktreeDiffLimit);
}

Result<WorktreeFileVersions> worktree_file(db::Database& database, std::string_view id, std::string_view path,
                                           RepoTrust trust) {
  auto checked = TRY(check_worktree_entry(database, id, trust));
  auto relative = TRY(view_relative_path(path));
  WorktreeFileVersions versions;
  versions.path = relative;
  versions.modified = TRY(current_side(checked.row.path, relative));
  versions.original = TRY(base_side(checked.repo_root, checked.row.base_commit, relative, trust));
  return versions;
}

}  // namespace zuvo::git
