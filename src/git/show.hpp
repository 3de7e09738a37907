// A workspace file's text as git stores it: at a revision, in the index, or at one stage of a
// conflict (1 the common ancestor, 2 the current branch, 3 the incoming side).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct MergeSides {
  std::optional<std::string> base;
  std::optional<std::string> current;
  std::optional<std::string> incoming;
};

// {base, current, incoming}
void to_json(nlohmann::ordered_json& out, const MergeSides& sides);

// The text of `object` ("<rev>:<path>" or ":<stage>:<path>") in the repository at `root`: none when
// git has no such object or it is not text; TooLarge naming `file` above the text-file limit.
Result<std::optional<std::string>> git_object_text(const std::filesystem::path& root, const std::string& object,
                                                  const std::filesystem::path& file, RepoTrust trust);

// The file's text at an index stage, found through the repository of `folder`.
Result<std::optional<std::string>> git_show_text(const std::filesystem::path& folder,
                                                 const std::filesystem::path& file, std::uint8_t stage,
                                                 RepoTrust trust);

// The file (path text) at `rev`, or in the index for an empty `rev`; InvalidInput "invalid
// revision: <rev>" for a colon or a leading "-", checked after the path and repository.
Result<std::optional<std::string>> git_show_read(std::span<const std::filesystem::path> roots, const std::string& path,
                                                 const std::string& rev, RepoTrust trust);

// Stages 1, 2 and 3 in order; the first failure is the answer.
Result<MergeSides> merge_sides_read(std::span<const std::filesystem::path> roots, const std::string& path,
                                    RepoTrust trust);

}  // namespace zuvo::git
