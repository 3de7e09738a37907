// The rule core that the sequential and the parallel walk share: reading a folder's entries, the
// ignore files of one folder, the folders above the root, and the decision for one entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/ignore_rules.hpp"

namespace zuvo::indexing {

enum class EntryType : std::uint8_t { Folder, File, Link, Other };

// The ignore files of one walked folder (or of a folder above the root).
struct IgnoreFrame {
  std::size_t prefix = 0;  // where paths relative to this folder begin in an entry's real path
  bool has_git = false;
  IgnoreRules ignore, gitignore, exclude;
};

struct RawEntry {
  std::uint32_t offset;
  std::uint32_t length;
  unsigned char d_type;
};

// One folder's names (each followed by its NUL, for openat), "." and ".." left out.
struct FolderEntries {
  std::string names;
  std::vector<RawEntry> entries;
  std::string_view name(const RawEntry& entry) const { return {names.data() + entry.offset, entry.length}; }
  const char* c_name(const RawEntry& entry) const { return names.data() + entry.offset; }
};

// False (errno set) when the folder cannot be read; `buffer` is the caller's getdents scratch.
bool read_folder_entries(int fd, FolderEntries& out, std::vector<char>& buffer);

EntryType entry_type(int dir_fd, const char* name, unsigned char d_type);

// The frame of the open folder `fd` whose entries are `entries`.
IgnoreFrame folder_frame(int fd, std::size_t prefix, const FolderEntries& entries, std::string& scratch);

// The frames from the file system's root down to the parent of `real_root`, outermost first.
std::vector<IgnoreFrame> ancestor_frames(const std::string& real_root, std::string& scratch);

// The override globs' say on an entry: Ignore to drop it, Whitelist to keep it whatever the ignore
// files say, None to let them decide.
RuleMatch glob_decision(const IgnoreRules& globs, std::string_view relative, bool is_dir);

inline const IgnoreFrame& frame_of(const IgnoreFrame& frame) { return frame; }
inline const IgnoreFrame& frame_of(const IgnoreFrame* frame) { return *frame; }

// Whether the ignore files hide the entry at real path `path`; `frames` outermost first. ".ignore"
// beats ".gitignore", which beats "info/exclude"; ".gitignore" and "info/exclude" stop at the top
// of the repository nearest the entry.
template <typename Frames>
bool ignored_by_frames(const Frames& frames, std::string_view path, bool is_dir) {
  RuleMatch ignore = RuleMatch::None, gitignore = RuleMatch::None, exclude = RuleMatch::None;
  bool saw_git = false;
  for (auto at = frames.rbegin(); at != frames.rend(); ++at) {
    const IgnoreFrame& frame = frame_of(*at);
    std::string_view relative = path.substr(frame.prefix);
    if (ignore == RuleMatch::None && !frame.ignore.empty()) ignore = frame.ignore.matched(relative, is_dir);
    if (!saw_git) {
      if (gitignore == RuleMatch::None && !frame.gitignore.empty()) gitignore = frame.gitignore.matched(relative, is_dir);
      if (exclude == RuleMatch::None && !frame.exclude.empty()) exclude = frame.exclude.matched(relative, is_dir);
    }
    saw_git = saw_git || frame.has_git;
  }
  RuleMatch decided = ignore != RuleMatch::None ? ignore : gitignore != RuleMatch::None ? gitignore : exclude;
  return decided == RuleMatch::Ignore;
}

}  // namespace zuvo::indexing
