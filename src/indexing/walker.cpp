/*
 * Walks one root depth-first on the calling thread, and opens the root for the parallel walk too.
 * walk visits the root through start_root, loads the frames above it and hands its descriptor to
 * walk_folder, which recurses. `path_` and `frames_` act as stacks that each level extends and
 * then restores, so one Walker can run only one such walk at a time. The paths given to the
 * visitor are views into reused buffers and must be copied to be kept.
 */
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

}  // namespace



Walker::Walker(std::filesystem::path root, IgnoreRules globs)
    : root_(std::move(root)), globs_(std::move(globs)), dents_(64 * 1024) {}

// Describes the entry that `path_` holds now. For a root given as "./proj" and resolved to
// "/home/u/proj", the first 12 characters are exchanged, so "/home/u/proj/a.c" is reported as
// "./proj/a.c".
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

// `path_` must already hold the entry, and `frames_` must end with the frame of its folder.
bool Walker::ignored(bool is_dir) const {
  switch (glob_decision(globs_, std::string_view(path_).substr(root_prefix_), is_dir)) {
    case RuleMatch::Ignore: return true;
    case RuleMatch::Whitelist: return false;
    case RuleMatch::None: break;
  }
  return ignored_by_frames(frames_, path_, is_dir);
}

Walker::RootStart Walker::start_root(const WalkVisitor& visit) const {
  RootStart start;
  start.shown = root_.string();
  while (start.shown.size() > 1 && start.shown.back() == '/') start.shown.pop_back();
  // Reads `errno`, so it has to run directly after the call that failed. The descriptor stays
  // empty, which ends the walk after this one report.
  auto refuse = [&] {
    WalkItem failed{root_.native(), root_.native(), 0, EntryType::Other, std::error_code(errno, std::generic_category())};
    start.go_on = visit(failed) == WalkControl::Continue;
    return std::move(start);
  };
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(root_.c_str(), nullptr), &std::free);
  if (!real) return refuse();
  start.real = real.get();
  // Without O_NONBLOCK, a root that is a named pipe would block here until a writer came.
  platform::UniqueFd fd(::open(start.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return refuse();
  struct stat info {};
  ::fstat(fd.get(), &info);
  EntryType root_type = S_ISDIR(info.st_mode) ? EntryType::Folder : S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
  WalkItem root_item{root_.native(), root_.native(), 0, root_type, {}};
  start.go_on = visit(root_item) == WalkControl::Continue;
  // A plain file, or a maximum depth of 0, ends the walk with the root's own visit.
  if (start.go_on && root_type == EntryType::Folder && !(max_depth_ && *max_depth_ == 0)) start.fd = std::move(fd);
  return start;
}

bool Walker::walk(const WalkVisitor& visit) {
  frames_.clear();
  RootStart root = start_root(visit);
  shown_root_ = std::move(root.shown);
  real_root_ = root.real.empty() ? shown_root_ : std::move(root.real);
  path_ = real_root_;
  root_prefix_ = real_root_ == "/" ? 1 : real_root_.size() + 1;
  if (!root.fd) return root.go_on;
  frames_ = ancestor_frames(real_root_, scratch_);
  // walk_folder takes over the descriptor and closes it.
  return walk_folder(root.fd.release(), 0, visit);
}

bool Walker::walk_folder(int raw_fd, std::size_t depth, const WalkVisitor& visit) {
  platform::UniqueFd fd(raw_fd);
  // Siblings reuse the listing of their depth. Callers up the recursion still hold references to
  // theirs, which growing a deque at its end leaves valid; a vector would break them.
  if (levels_.size() <= depth) levels_.resize(depth + 1);
  FolderEntries& level = levels_[depth];
  if (!read_folder_entries(fd.get(), level, dents_)) {
    return report_error(depth, std::error_code(errno, std::generic_category()), visit);
  }
  frames_.push_back(folder_frame(fd.get(), path_.size() + (path_.back() == '/' ? 0 : 1), level, scratch_));
  if (depth >= kMaxOpenDepth) fd.reset();

  const std::size_t base = path_.size();
  const bool needs_slash = path_.back() != '/';
  bool go_on = true;
  for (const auto& entry : level.entries) {
    const char* name = level.names.data() + entry.offset;
    // Cuts off the previous entry's name before the next is added.
    path_.resize(base);
    if (needs_slash) path_ += '/';
    path_.append(name, entry.length);
    EntryType type =
        fd ? entry_type(fd.get(), name, entry.d_type) : entry_type(AT_FDCWD, path_.c_str(), entry.d_type);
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
    // `path_` still names the child, so a folder that fails to open is reported a second time, now
    // with the error.
    bool continued = child < 0 ? report_error(depth + 1, std::error_code(errno, std::generic_category()), visit)
                               : walk_folder(child, depth + 1, visit);
    if (!continued) {
      go_on = false;
      break;
    }
  }
  // Reached after a stop as well, so the caller finds its frames and path as they were.
  frames_.pop_back();
  path_.resize(base);
  return go_on;
}

}  // namespace zuvo::indexing
