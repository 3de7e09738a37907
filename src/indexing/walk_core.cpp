/*
 * Lists folders, loads their ignore files and weighs the override globs for both walks. A walk
 * reads a folder's entries first and passes them to folder_frame, which opens only the ignore
 * files that the listing shows. Folders above the root are not listed, so ancestor_frames tries
 * each ignore file by name. No state stays here between calls: results, the listing buffer and the
 * scratch string belong to the caller.
 */
#include "indexing/walk_core.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/unique_fd.hpp"

namespace zuvo::indexing {

namespace {

// The layout in which getdents64 writes its records, so the order and types of the fields must
// stay. Records vary in length, and `d_reclen` leads to the next one.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// The repository's "info/exclude" of a folder holding ".git": inside the folder, or for a linked
// worktree (".git" is a file "gitdir: <path>") inside the common git folder.
void read_git_exclude(int dir_fd, std::string& out, std::string& scratch) {
  struct stat info {};
  if (::fstatat(dir_fd, ".git", &info, 0) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    read_small_file(dir_fd, ".git/info/exclude", out);
    return;
  }
  if (!read_small_file(dir_fd, ".git", scratch) || !scratch.starts_with("gitdir:")) return;
  // A copy, because `scratch` is overwritten by "commondir" below. "gitdir: /r/.git/worktrees/x"
  // becomes "/r/.git/worktrees/x" after trimming.
  std::string git_dir = scratch.substr(7);
  while (!git_dir.empty() && (git_dir.back() == '\n' || git_dir.back() == '\r' || git_dir.back() == ' ')) {
    git_dir.pop_back();
  }
  while (!git_dir.empty() && git_dir.front() == ' ') git_dir.erase(0, 1);
  // A relative path is resolved against the folder that holds ".git"; an absolute one ignores
  // `dir_fd`.
  platform::UniqueFd git_fd(::openat(dir_fd, git_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!git_fd) return;
  // A linked worktree names the shared git folder here, often relative to its own: "../.." from
  // "/r/.git/worktrees/x" gives "/r/.git". Without this file the git folder's own exclude is read.
  if (read_small_file(git_fd.get(), "commondir", scratch)) {
    while (!scratch.empty() && (scratch.back() == '\n' || scratch.back() == '\r')) scratch.pop_back();
    platform::UniqueFd common(::openat(git_fd.get(), scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (common) read_small_file(common.get(), "info/exclude", out);
    return;
  }
  read_small_file(git_fd.get(), "info/exclude", out);
}

bool has_git_entry(int dir_fd) {
  struct stat info {};
  return ::fstatat(dir_fd, ".git", &info, 0) == 0;
}

void load_frame(int fd, IgnoreFrame& frame, bool has_ignore, bool has_gitignore, std::string& scratch) {
  if (has_ignore && read_small_file(fd, ".ignore", scratch)) frame.ignore.add_text(scratch);
  if (has_gitignore && read_small_file(fd, ".gitignore", scratch)) frame.gitignore.add_text(scratch);
  if (frame.has_git) {
    // Needs its own string, since read_git_exclude uses `scratch` for the files it reads on the
    // way.
    std::string text;
    read_git_exclude(fd, text, scratch);
    frame.exclude.add_text(text);
  }
}

}  // namespace

bool read_folder_entries(int fd, FolderEntries& out, std::vector<char>& buffer) {
  out.names.clear();
  out.entries.clear();
  while (true) {
    ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* dirent = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
      // Advanced before the "." and ".." test, so that `continue` cannot meet the same record
      // again.
      at += dirent->d_reclen;
      const char* name = dirent->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      std::size_t length = std::strlen(name);
      // Offsets are stored, not pointers, because `names` may move in memory as it grows.
      out.entries.push_back({static_cast<std::uint32_t>(out.names.size()), static_cast<std::uint32_t>(length),
                             dirent->d_type});
      out.names.append(name, length + 1);
    }
  }
}

// Trusts the type from the listing and calls stat only where the file system reports none. Links
// stay links, and an entry that vanished meanwhile becomes Other.
EntryType entry_type(int dir_fd, const char* name, unsigned char d_type) {
  switch (d_type) {
    case DT_DIR: return EntryType::Folder;
    case DT_REG: return EntryType::File;
    case DT_LNK: return EntryType::Link;
    case DT_UNKNOWN: break;
    default: return EntryType::Other;
  }
  struct stat info {};
  if (::fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Other;
  if (S_ISDIR(info.st_mode)) return EntryType::Folder;
  if (S_ISREG(info.st_mode)) return EntryType::File;
  if (S_ISLNK(info.st_mode)) return EntryType::Link;
  return EntryType::Other;
}

IgnoreFrame folder_frame(int fd, std::size_t prefix, const FolderEntries& entries, std::string& scratch) {
  IgnoreFrame frame;
  frame.prefix = prefix;
  bool has_ignore = false, has_gitignore = false, has_git = false;
  for (const auto& entry : entries.entries) {
    // The three names sought are 4 to 10 bytes long and begin with a dot, so most others skip the
    // comparisons.
    if (entry.length < 4 || entry.length > 10 || entries.names[entry.offset] != '.') continue;
    std::string_view name = entries.name(entry);
    has_ignore |= name == ".ignore";
    has_gitignore |= name == ".gitignore";
    has_git |= name == ".git";
  }
  // This check follows links, so a ".git" link that leads nowhere does not mark a repository.
  if (has_git) frame.has_git = has_git_entry(fd);
  load_frame(fd, frame, has_ignore, has_gitignore, scratch);
  return frame;
}

std::vector<IgnoreFrame> ancestor_frames(const std::string& real_root, std::string& scratch) {
  std::vector<IgnoreFrame> frames;
  if (real_root == "/") return frames;
  // For "/home/u/proj" the prefixes are 1, 6 and 8, giving "/", "/home/" and "/home/u/". The root
  // itself is left out, as the walk builds its frame on reading it.
  std::vector<std::size_t> prefixes{1};  // "/"
  for (std::size_t slash = real_root.find('/', 1); slash != std::string::npos; slash = real_root.find('/', slash + 1)) {
    prefixes.push_back(slash + 1);
  }
  for (std::size_t prefix : prefixes) {
    std::string folder = real_root.substr(0, prefix);
    platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened adds no frame, and those below it still count.
    if (!fd) continue;
    IgnoreFrame frame;
    frame.prefix = prefix;
    frame.has_git = has_git_entry(fd.get());
    load_frame(fd.get(), frame, true, true, scratch);
    frames.push_back(std::move(frame));
  }
  return frames;
}

RuleMatch glob_decision(const IgnoreRules& globs, std::string_view relative, bool is_dir) {
  if (globs.empty()) return RuleMatch::None;
  switch (globs.matched(relative, is_dir)) {
    case RuleMatch::Ignore: return RuleMatch::Whitelist;  // an include glob
    case RuleMatch::Whitelist: return RuleMatch::Ignore;  // an exclude glob ("!" in the rules)
    case RuleMatch::None: break;
  }
  // More rules than "!" rules means that at least one include exists. With only "*.cpp" included,
  // "notes.txt" is dropped, while the folder "src" is left to the ignore files so that sources
  // inside it can be reached.
  if (!is_dir && globs.size() > globs.whitelist_count()) return RuleMatch::Ignore;
  return RuleMatch::None;
}

}  // namespace zuvo::indexing
