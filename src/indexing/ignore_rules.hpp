// The rules of one ignore file (".gitignore", ".ignore", "info/exclude") or of one list of include
// and exclude globs, in git's ignore-file syntax: comments, "!" negation, "/" anchoring, a trailing
// "/" for folders only, "**", classes and backslash escapes. Paths are matched relative to the
// folder that holds the rules; the last matching rule decides.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/glob.hpp"

namespace zuvo::indexing {

enum class RuleMatch { None, Ignore, Whitelist };

class IgnoreRules {
 public:
  // Adds one line; a line whose glob cannot be compiled gives the compiler's error and adds nothing.
  std::expected<void, std::string> add_line(std::string_view line);
  // Adds every line of a file's contents; lines that do not compile are skipped, as git does.
  void add_text(std::string_view text);

  // `relative` is '/'-separated, relative to the rules' folder, without a leading '/'.
  RuleMatch matched(std::string_view relative, bool is_dir) const;

  bool empty() const { return rules_.empty(); }
  std::size_t size() const { return rules_.size(); }
  std::size_t whitelist_count() const { return whitelists_; }

 private:
  struct Rule {
    Glob glob;
    bool whitelist;
    bool dir_only;
  };
  std::vector<Rule> rules_;
  std::size_t whitelists_ = 0;
};

// Reads `name` in the folder `dir_fd` (following links) into `out`; false when it cannot be read.
bool read_small_file(int dir_fd, const char* name, std::string& out);

}  // namespace zuvo::indexing
