/*
 * Reads one workspace file as git has stored it. A path is resolved against the roots, its
 * repository is looked up from the folder holding it, and the file's path relative to the
 * repository's top completes an object name. Every read ends in git_object_text, which runs git
 * and decodes the bytes. An object git cannot show comes back as an empty optional, so callers can
 * tell it from a failed run.
 */
#include "git/show.hpp"

#include <charconv>
#include <vector>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "filesystem/text_codec.hpp"
#include "filesystem/text_file.hpp"
#include "git/git_paths.hpp"
#include "git/repo.hpp"
#include "git/untrusted.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

Result<std::string> show_relative_path(const fs::path& root, const fs::path& file) {
  const fs::path one[] = {file};
  auto relative = TRY(repo_relative_paths(root, one));
  return std::move(relative.front());
}

// The object's size as git reports it, for the message of a refusal; the limit when unknown.
std::uint64_t object_size(const fs::path& root, const std::string& object, RepoTrust trust) {
  auto text = git_stdout(root, {"cat-file", "-s", object}, trust);
  // Starts one past the limit, so the refusal still reports a size above it when cat-file fails or
  // prints no number: from_chars leaves the value alone on a parse error.
  std::uint64_t size = filesystem::kTextFileLimit + 1;
  if (text) {
    auto digits = trimmed_text(*text);
    std::from_chars(digits.data(), digits.data() + digits.size(), size);
  }
  return size;
}

Result<fs::path> resolve_one(std::span<const fs::path> roots, const std::string& path) {
  const std::string one[] = {path};
  auto files = TRY(resolve_git_paths(roots, one));
  return std::move(files.front());
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const MergeSides& sides) {
  out = nlohmann::ordered_json::object();
  // An absent side is written as null, so all three keys are present in every answer.
  out["base"] = sides.base ? nlohmann::ordered_json(*sides.base) : nullptr;
  out["current"] = sides.current ? nlohmann::ordered_json(*sides.current) : nullptr;
  out["incoming"] = sides.incoming ? nlohmann::ordered_json(*sides.incoming) : nullptr;
}

Result<std::optional<std::string>> git_object_text(const fs::path& root, const std::string& object, const fs::path& file,
                                                  RepoTrust trust) {
  std::vector<std::string> args = {"show"};
  // Without this option git show may run a textconv program that the repository's configuration
  // names.
  if (trust == RepoTrust::Untrusted) args.emplace_back(kNoTextconv);
  args.push_back(object);
  auto output = TRY(run_git_with(root, args, trust, {.stdout_limit = filesystem::kTextFileLimit}));
  // Tested before the exit status: a run stopped at the limit need not end with 0, and an
  // oversized file would then pass for a missing one.
  if (output.stdout_over_limit) {
    return fail(CommandError::too_large(workspace::path_text(file), object_size(root, object, trust),
                                        filesystem::kTextFileLimit));
  }
  if (output.status != 0) return std::optional<std::string>();
  auto decoded = filesystem::decode_text(std::move(output.stdout_bytes));
  if (!decoded) return std::optional<std::string>();
  return std::optional<std::string>(std::move(decoded->text));
}

Result<std::optional<std::string>> git_show_text(const fs::path& folder, const fs::path& file, std::uint8_t stage,
                                                 RepoTrust trust) {
  auto root = TRY(require_repo_root(folder, trust));
  auto relative = TRY(show_relative_path(root, file));
  // Stage 2 of src/a.txt becomes ":2:src/a.txt".
  return git_object_text(root, ":" + std::to_string(stage) + ":" + relative, file, trust);
}

Result<std::optional<std::string>> git_show_read(std::span<const fs::path> roots, const std::string& path,
                                                 const std::string& rev, RepoTrust trust) {
  auto file = TRY(resolve_one(roots, path));
  auto root = TRY(require_repo_root(owning_folder(file), trust));
  auto relative = TRY(show_relative_path(root, file));
  // The first colon ends the revision, so one inside it would shift where the path begins; a
  // leading "-" would make git read the whole argument as an option. An empty revision passes and
  // gives ":src/a.txt", the index entry.
  if (!rev.empty() && (rev.find(':') != std::string::npos || rev.starts_with('-'))) {
    return fail(CommandError::invalid_input("invalid revision: " + rev));
  }
  return git_object_text(root, rev + ":" + relative, file, trust);
}

Result<MergeSides> merge_sides_read(std::span<const fs::path> roots, const std::string& path, RepoTrust trust) {
  auto file = TRY(resolve_one(roots, path));
  MergeSides sides;
  std::optional<std::string>* slots[] = {&sides.base, &sides.current, &sides.incoming};
  // A stage git does not have leaves its slot empty and the loop goes on: a file added on both
  // sides has no stage 1, so only base stays unset.
  for (std::uint8_t stage = 1; stage <= 3; ++stage) {
    auto text = TRY(git_show_text(owning_folder(file), file, stage, trust));
    *slots[stage - 1] = std::move(text);
  }
  return sides;
}

}  // namespace zuvo::git
