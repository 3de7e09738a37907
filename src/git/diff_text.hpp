// Unified diff text cut to what a view can show, with the number of files the whole diff touches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "git/runner.hpp"

namespace zuvo::git {

struct DiffText {
  std::string text;
  bool truncated = false;
  std::uint32_t files = 0;  // lines of the whole diff that begin with "diff --git "
};

// {text, truncated, files}
void to_json(nlohmann::ordered_json& out, const DiffText& diff);

inline constexpr std::size_t kDiffTextLimit = 61440;

// Whole when it fits; else cut after the last line end before the limit (or, with none, at the
// start of the character at the limit).
DiffText truncate_diff(std::string text, std::size_t limit);

// The work tree against the index, or with `staged` the index against HEAD, of the repository
// whose top folder is `root`.
Result<DiffText> git_diff_read(const std::filesystem::path& root, bool staged, RepoTrust trust);

}  // namespace zuvo::git
