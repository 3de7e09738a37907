#include "indexing/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/unique_fd.hpp"

namespace zuvo::indexing {

namespace {

// Past this depth a folder's descriptor is closed once its entries are read, so a very deep tree
// cannot exhaust the process's descriptors; its children are then opened by path.
constexpr std::size_t kMaxOpenDepth = 128;

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

EntryType type_of(int dir_fd, const char* name, unsigned char d_type) {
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
  std::string git_dir = scratch.substr(7);
  while (!git_dir.empty() && (git_dir.back() == '\n' || git_dir.back() == '\r' || git_dir.back() == ' ')) {
    git_dir.pop_back();
  }
  while (!git_dir.empty() && git_dir.front() == ' ') git_dir.erase(0, 1);
  platform::UniqueFd git_fd(::openat(dir_fd, git_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!git_fd) return;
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

}  // namespace

Walker::Walker(std::filesystem::path root, IgnoreRules globs)
    : root_(std::move(root)), globs_(std::move(globs)), dents_(64 * 1024) {}

WalkItem Walker::item(std::size_t depth, EntryType type, std::size_t name_length) {
  std::string_view path = path_;
  if (shown_root_ != real_root_) {
    shown_.assign(shown_root_);
    shown_.append(path_, real_root_.size());
    path = shown_;
  }
  return {path, path.substr(path.size() - name_length), depth, type, {}};
}

bool Walker::report_error(std::size_t depth, std::error_code error, const WalkVisitor& visit) {
  WalkItem failed = item(depth, EntryType::Other, 0);
  failed.error = error;
  return visit(failed) == WalkControl::Continue;
}

void Walker::load_ancestor_frames() {
  // From the file system's root down to the root's parent; later frames are nearer the root.
  std::vector<std::size_t> ends;
  for (std::size_t slash = real_root_.find('/', 1); slash != std::string::npos; slash = real_root_.find('/', slash + 1)) {
    ends.push_back(slash);
  }
  std::vector<std::size_t> prefixes{1};  // "/"
  for (std::size_t end : ends) prefixes.push_back(end + 1);
  if (real_root_ == "/") prefixes.clear();
  for (std::size_t prefix : prefixes) {
    std::string folder = real_root_.substr(0, prefix);
    platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) continue;
    Frame frame;
    frame.prefix = prefix;
    frame.has_git = has_git_entry(fd.get());
    if (read_small_file(fd.get(), ".ignore", scratch_)) frame.ignore.add_text(scratch_);
    if (read_small_file(fd.get(), ".gitignore", scratch_)) frame.gitignore.add_text(scratch_);
    if (frame.has_git) {
      std::string text;
      read_git_exclude(fd.get(), text, scratch_);
      frame.exclude.add_text(text);
    }
    frames_.push_back(std::move(frame));
  }
}

bool Walker::read_entries(int fd, Level& level) {
  level.names.clear();
  level.entries.clear();
  while (true) {
    ssize_t got = ::getdents64(fd, dents_.data(), dents_.size());
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* dirent = reinterpret_cast<const LinuxDirent64*>(dents_.data() + at);
      at += dirent->d_reclen;
      const char* name = dirent->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      std::size_t length = std::strlen(name);
      level.entries.push_back({static_cast<std::uint32_t>(level.names.size()), static_cast<std::uint32_t>(length),
                               dirent->d_type});
      level.names.append(name, length + 1);  // keep the NUL for openat
    }
  }
}

void Walker::push_frame(int fd, const Level& level) {
  Frame frame;
  frame.prefix = path_.size() + (path_.back() == '/' ? 0 : 1);
  bool has_ignore = false, has_gitignore = false, has_git = false;
  for (const auto& entry : level.entries) {
    if (entry.length < 4 || entry.length > 10 || level.names[entry.offset] != '.') continue;
    std::string_view name(level.names.data() + entry.offset, entry.length);
    has_ignore |= name == ".ignore";
    has_gitignore |= name == ".gitignore";
    has_git |= name == ".git";
  }
  if (has_git) frame.has_git = has_git_entry(fd);
  if (has_ignore && read_small_file(fd, ".ignore", scratch_)) frame.ignore.add_text(scratch_);
  if (has_gitignore && read_small_file(fd, ".gitignore", scratch_)) frame.gitignore.add_text(scratch_);
  if (frame.has_git) {
    std::string text;
    read_git_exclude(fd, text, scratch_);
    frame.exclude.add_text(text);
  }
  frames_.push_back(std::move(frame));
}

bool Walker::ignored(bool is_dir) const {
  if (!globs_.empty()) {
    switch (globs_.matched(std::string_view(path_).substr(root_prefix_), is_dir)) {
      case RuleMatch::Ignore: return false;   // an include glob
      case RuleMatch::Whitelist: return true;  // an exclude glob ("!" in the rules)
      case RuleMatch::None:
        if (!is_dir && globs_.size() > globs_.whitelist_count()) return true;
        break;
    }
  }
  RuleMatch ignore = RuleMatch::None, gitignore = RuleMatch::None, exclude = RuleMatch::None;
  bool saw_git = false;
  std::string_view path = path_;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    std::string_view relative = path.substr(frame->prefix);
    if (ignore == RuleMatch::None && !frame->ignore.empty()) ignore = frame->ignore.matched(relative, is_dir);
    if (!saw_git) {
      if (gitignore == RuleMatch::None && !frame->gitignore.empty()) {
        gitignore = frame->gitignore.matched(relative, is_dir);
      }
      if (exclude == RuleMatch::None && !frame->exclude.empty()) exclude = frame->exclude.matched(relative, is_dir);
    }
    saw_git = saw_git || frame->has_git;
  }
  RuleMatch decided = ignore != RuleMatch::None ? ignore : gitignore != RuleMatch::None ? gitignore : exclude;
  return decided == RuleMatch::Ignore;
}

bool Walker::walk(const WalkVisitor& visit) {
  frames_.clear();
  shown_root_ = root_.string();
  while (shown_root_.size() > 1 && shown_root_.back() == '/') shown_root_.pop_back();
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(root_.c_str(), nullptr), &std::free);
  if (!real) {
    real_root_ = shown_root_;
    path_ = real_root_;
    WalkItem failed{root_.native(), root_.native(), 0, EntryType::Other, std::error_code(errno, std::generic_category())};
    return visit(failed) == WalkControl::Continue;
  }
  real_root_ = real.get();
  path_ = real_root_;
  root_prefix_ = real_root_ == "/" ? 1 : real_root_.size() + 1;

  platform::UniqueFd fd(::open(real_root_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    WalkItem failed{root_.native(), root_.native(), 0, EntryType::Other, std::error_code(errno, std::generic_category())};
    return visit(failed) == WalkControl::Continue;
  }
  struct stat info {};
  ::fstat(fd.get(), &info);
  EntryType root_type = S_ISDIR(info.st_mode) ? EntryType::Folder : S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
  WalkItem root_item{root_.native(), root_.native(), 0, root_type, {}};
  if (visit(root_item) == WalkControl::Stop) return false;
  if (root_type != EntryType::Folder || (max_depth_ && *max_depth_ == 0)) return true;
  load_ancestor_frames();
  return walk_folder(fd.release(), 0, visit);
}

bool Walker::walk_folder(int raw_fd, std::size_t depth, const WalkVisitor& visit) {
  platform::UniqueFd fd(raw_fd);
  if (levels_.size() <= depth) levels_.resize(depth + 1);
  Level& level = levels_[depth];
  if (!read_entries(fd.get(), level)) return report_error(depth, std::error_code(errno, std::generic_category()), visit);
  push_frame(fd.get(), level);
  if (depth >= kMaxOpenDepth) fd.reset();

  const std::size_t base = path_.size();
  const bool needs_slash = path_.back() != '/';
  bool go_on = true;
  for (const auto& entry : level.entries) {
    const char* name = level.names.data() + entry.offset;
    path_.resize(base);
    if (needs_slash) path_ += '/';
    path_.append(name, entry.length);
    EntryType type = fd ? type_of(fd.get(), name, entry.d_type) : type_of(AT_FDCWD, path_.c_str(), entry.d_type);
    const bool is_dir = type == EntryType::Folder;
    WalkItem current = item(depth + 1, type, entry.length);
    if (filter_ && !filter_(current)) continue;
    if (ignored(is_dir)) continue;
    if (visit(current) == WalkControl::Stop) {
      go_on = false;
      break;
    }
    if (!is_dir || (max_depth_ && depth + 1 >= *max_depth_)) continue;
    int child = fd ? ::openat(fd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                   : ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool continued = child < 0 ? report_error(depth + 1, std::error_code(errno, std::generic_category()), visit)
                               : walk_folder(child, depth + 1, visit);
    if (!continued) {
      go_on = false;
      break;
    }
  }
  frames_.pop_back();
  path_.resize(base);
  return go_on;
}

}  // namespace zuvo::indexing
