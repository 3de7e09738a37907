/*
 * Asks git rev-parse about a repository and converts between file-system paths and the names git
 * uses. repo_root starts from nearest_folder because git needs an existing folder to run in, and
 * require_repo_root turns its empty answer into an error. literal_pathspecs builds on
 * repo_relative_paths for names going to git; git_path_to_native handles names coming back.
 */
#include "git/repo.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

std::optional<fs::path> nearest_folder(const fs::path& path) {
  fs::path folder = path;
  std::error_code ignored;
  while (!fs::is_directory(folder, ignored)) {
    // The parent of "/" is "/" again, so this check is what ends the loop there. A relative "a"
    // shrinks to an empty path and ends here too.
    if (!folder.has_relative_path()) return std::nullopt;
    folder = folder.parent_path();
  }
  return folder;
}

Result<std::optional<fs::path>> repo_root(const fs::path& path, RepoTrust trust) {
  auto nearest = nearest_folder(path);
  if (!nearest) return std::nullopt;
  const fs::path& folder = *nearest;
  const std::vector<std::string> args = {"rev-parse", "--show-toplevel"};
  auto output = TRY(run_git(folder, args, trust));
  // A non-zero exit counts as no repository, while a failure to run git leaves through TRY as an
  // error.
  if (output.status != 0) return std::nullopt;
  fs::path top(trimmed_text(repair_utf8(output.stdout_bytes)));
  std::error_code error;
  auto canonical = fs::canonical(top, error);
  // Links in git's answer are resolved; when that fails, its path is used as printed.
  return error ? top : canonical;
}

CommandError not_a_repository_error(const fs::path& folder) {
  return CommandError::git(workspace::path_text(folder) + " is not inside a git repository");
}

Result<fs::path> require_repo_root(const fs::path& folder, RepoTrust trust) {
  auto root = TRY(repo_root(folder, trust));
  if (!root) return fail(not_a_repository_error(folder));
  return *root;
}

Result<bool> has_head_commit(const fs::path& folder, RepoTrust trust) {
  // HEAD does not verify before the first commit, and --quiet keeps git from printing an error for
  // that expected case.
  const std::vector<std::string> args = {"rev-parse", "--verify", "--quiet", "HEAD"};
  auto output = TRY(run_git(folder, args, trust));
  return output.status == 0;
}

Result<std::vector<std::string>> repo_relative_paths(const fs::path& root, std::span<const fs::path> paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& path : paths) {
    if (!workspace::path_is_inside(path, root)) {
      return fail(CommandError::git(workspace::path_text(path) + " is not inside repository " +
                                    workspace::path_text(root)));
    }
    // Works on the text alone, so both paths must be in the same resolved form: /r/a/b against /r
    // gives "a/b", and /r against itself gives ".".
    auto relative = path.lexically_relative(root);
    out.push_back(relative == "." ? std::string() : workspace::path_text(relative));
  }
  return out;
}

Result<std::vector<std::string>> literal_pathspecs(const fs::path& root, std::span<const fs::path> paths) {
  auto relative = TRY(repo_relative_paths(root, paths));
  // git reads these from the folder it runs in, so it must be started in `root`. With the prefix,
  // "a*.txt" names just the file called that.
  for (auto& path : relative) path = ":(literal)" + (path.empty() ? std::string(".") : path);
  return relative;
}

std::string git_path_to_native(const fs::path& root, std::string_view git_path) {
  auto text = workspace::path_text(root);
  // A root of "/" already ends in a slash, so "a" becomes "/a" and not "//a".
  if (text.empty() || text.back() != '/') text.push_back('/');
  text.append(repair_utf8(git_path));
  return text;
}

}  // namespace zuvo::git
