// A depth-first walk of one root folder under the ignore rules: ".gitignore" and ".ignore" in every
// walked folder and in the folders above the root, the repository's "info/exclude", and optional
// include/exclude globs. A ".gitignore" applies also outside a repository, but not across the top of
// one (a nested repository starts afresh, and folders above a repository do not reach into it);
// ".ignore" rules beat ".gitignore" rules, which beat "info/exclude". Links are reported, never
// followed; hidden entries are walked like any other. Entries come in the order the file system
// returns them, each folder's whole content before its next sibling.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "indexing/ignore_rules.hpp"
#include "indexing/walk_core.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::indexing {

struct WalkItem {
  std::string_view path;  // the root as given, then the names below it joined with '/'
  std::string_view name;  // the last component (the root's path for the root)
  std::size_t depth = 0;  // 0 for the root
  EntryType type = EntryType::Other;
  std::error_code error;  // set when this entry could not be read; the walk goes on
  int folder_fd = -1;     // the parallel walk's open descriptor of the entry's folder, for openat
};

enum class WalkControl { Continue, Stop };
using WalkVisitor = std::function<WalkControl(const WalkItem&)>;
// Answers whether to keep an entry; a dropped folder is not entered. Never asked about the root.
using EntryFilter = std::function<bool(const WalkItem&)>;

class Walker {
 public:
  // `globs` holds the include and exclude globs as override rules relative to the root: a matching
  // include keeps an entry whatever the ignore files say, a matching exclude drops it, and when any
  // include exists a file that matches none is dropped.
  Walker(std::filesystem::path root, IgnoreRules globs);

  // Depth 0 is the root; folders at the maximum depth are reported but not entered.
  void set_max_depth(std::optional<std::size_t> depth) { max_depth_ = depth; }
  void set_filter(EntryFilter filter) { filter_ = std::move(filter); }
  const std::filesystem::path& root() const { return root_; }

  // Walks on the calling thread; false when the visitor stopped the walk.
  bool walk(const WalkVisitor& visit);
  // The same entries under the same rules, on `threads` threads that take folders from one shared
  // stack: the visitor is called on all of them at once and in no fixed order. Once a visit answers
  // Stop, every thread stops after the entry it is on. Returns when every thread has finished;
  // false when a visit stopped the walk.
  bool walk_parallel(std::size_t threads, const WalkVisitor& visit) const;

 private:
  // The root resolved, opened and visited first, as both walks begin.
  struct RootStart {
    std::string shown;     // the root as given, without a trailing '/' unless it is "/"
    std::string real;      // the resolved root; empty when it could not be resolved
    platform::UniqueFd fd;  // open only when the walk goes on below the root
    bool go_on = true;     // false when the visitor stopped the walk
  };
  RootStart start_root(const WalkVisitor& visit) const;
  bool walk_folder(int fd, std::size_t depth, const WalkVisitor& visit);
  bool ignored(bool is_dir) const;
  WalkItem item(std::size_t depth, EntryType type, std::size_t name_length);
  bool report_error(std::size_t depth, std::error_code error, const WalkVisitor& visit);

  std::filesystem::path root_;
  IgnoreRules globs_;
  std::optional<std::size_t> max_depth_;
  EntryFilter filter_;

  std::string real_root_;
  std::string shown_root_;  // the root as given, without a trailing '/' unless it is "/"
  std::string path_;        // the entry's real path: real_root_ and the names below it
  std::string shown_;       // the entry's path as reported when the root was given differently
  std::size_t root_prefix_ = 0;
  std::vector<IgnoreFrame> frames_;
  std::deque<FolderEntries> levels_;
  std::vector<char> dents_;
  std::string scratch_;
};

}  // namespace zuvo::indexing
