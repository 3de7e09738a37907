/*
 * Compiles the caller's globs into override rules and builds walkers that are ready to run.
 * Include and exclude globs go into one rule set, told apart by a leading "!". The first bad glob
 * ends the call with an error, and no root is opened until a walk begins.
 */
#include "indexing/workspace_walker.hpp"

namespace zuvo::indexing {

namespace {

// Returns a view into `text`: "  *.cpp " gives the 5 characters from position 2.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

Status add_globs(IgnoreRules& rules, const std::vector<std::string>& globs, std::string_view kind, bool exclude) {
  for (const auto& given : globs) {
    std::string_view glob = trimmed(given);
    // Blank globs are skipped; a blank exclude would otherwise become a lone "!".
    if (glob.empty()) continue;
    // glob_decision reads these the other way round from an ignore file: "!build" drops and
    // "*.cpp" keeps.
    std::string line = exclude ? "!" + std::string(glob) : std::string(glob);
    if (auto added = rules.add_line(line); !added) {
      return fail(CommandError::invalid_input("bad " + std::string(kind) + " glob '" + given + "': " + added.error()));
    }
  }
  return {};
}

}  // namespace

bool drop_git_entries(const WalkItem& entry) { return entry.name != ".git"; }

Result<Walker> root_walker(const std::filesystem::path& root, const std::vector<std::string>& include_globs,
                           const std::vector<std::string>& exclude_globs) {
  IgnoreRules globs;
  if (auto added = add_globs(globs, include_globs, "include", false); !added) return fail(added.error());
  if (auto added = add_globs(globs, exclude_globs, "exclude", true); !added) return fail(added.error());
  Walker walker(root, std::move(globs));
  // A walker holds one filter, so a later set_filter replaces this one.
  walker.set_filter(drop_git_entries);
  return walker;
}

Result<std::vector<Walker>> workspace_walker(const std::vector<std::filesystem::path>& roots,
                                             const std::vector<std::string>& include_globs,
                                             const std::vector<std::string>& exclude_globs) {
  std::vector<Walker> walkers;
  walkers.reserve(roots.size());
  for (const auto& root : roots) {
    auto walker = root_walker(root, include_globs, exclude_globs);
    // One failure discards the walkers already built. With no roots the result is an empty vector.
    if (!walker) return fail(walker.error());
    walkers.push_back(std::move(*walker));
  }
  return walkers;
}

}  // namespace zuvo::indexing
