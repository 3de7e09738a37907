// What keeps a repository that is not trusted from running programs it names itself: its
// configuration can name an fsmonitor, hooks, a signing program and filter drivers, each of which
// git would otherwise run on the user's behalf during status, add, restore or commit.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::git {

// The filter driver names of `git config --name-only --get-regexp ^filter\.` output, once each.
std::vector<std::string> filter_driver_names(std::string_view config_names);

// "-c" pairs that switch the named programs off; each filter driver loses its clean, smudge and
// process commands and stops being required (an empty command then passes content through).
std::vector<std::string> untrusted_options(std::span<const std::string> filter_names);

// Added to diffs of an untrusted repository: no textconv and no external diff programs.
inline constexpr std::string_view kNoTextconv = "--no-textconv";
inline constexpr std::string_view kNoExtDiff = "--no-ext-diff";

}  // namespace zuvo::git
