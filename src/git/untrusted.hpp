// What keeps a repository that is not trusted from running programs it names itself: its
// configuration can name an fsmonitor, hooks, signing programs, filter and merge drivers and
// transports, each of which git would otherwise run on the user's behalf.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::git {

// One configuration setting handed to git.
struct ConfigOverride {
  std::string key;
  std::string value;
};

// The pattern of the configuration names `untrusted_overrides` needs: the driver, protocol and
// remote names it switches off one by one, and core.worktree.
inline constexpr std::string_view kUntrustedConfigPattern = "^(filter|merge|protocol|remote)\\.|^core\\.worktree$";

// The subsection names of `section` ("filter", "merge", ...) in the output of
// `git config -z --get-regexp` (key, line feed, value, NUL), once each.
std::vector<std::string> config_subsections(std::string_view config_entries, std::string_view section);

// The value of `key` in the same output, the last one when it appears more than once.
std::optional<std::string> config_value(std::string_view config_entries, std::string_view key);

// The settings that switch every program-running key off, given the repository's configuration
// entries. They go to git through GIT_CONFIG_COUNT / GIT_CONFIG_KEY_<n> / GIT_CONFIG_VALUE_<n>:
// unlike "-c", that splits no key at an "=", so a driver named "x=y" is switched off too.
std::vector<ConfigOverride> untrusted_overrides(std::string_view config_entries);

// Added to diffs of an untrusted repository: no textconv and no external diff programs.
inline constexpr std::string_view kNoTextconv = "--no-textconv";
inline constexpr std::string_view kNoExtDiff = "--no-ext-diff";

}  // namespace zuvo::git
