// Walker::walk_parallel: the walk of walker.cpp spread over threads. Folders are tasks on one shared
// stack; each carries the chain of ignore frames above it, which the threads share read-only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "indexing/walker.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::indexing {

namespace {

// One link of an ignore chain, from a folder towards the file system's root. Sibling tasks share
// their parent's node instead of copying its rules, and a node is freed once the last task or
// child node that refers to it is gone.
struct FrameNode {
  std::shared_ptr<const FrameNode> parent;
  IgnoreFrame frame;
};

// Holds paths and no descriptor, so folders waiting on the stack use up no open files.
struct FolderTask {
  std::string real;   // the folder's real path, which the rules match against
  std::string shown;  // its path as reported: the root as given and the names below it
  std::size_t depth = 0;
  std::shared_ptr<const FrameNode> frames;  // the folder's parent's frame and those above it
};

std::string joined(const std::string& folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out = folder;
  // `folder` must not be empty. The test keeps "/" and "usr" from becoming "//usr".
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// The state shared by the workers of one walk. It keeps references to the rules, filter and
// visitor, which must outlive it.
class ParallelRun {
 public:
  ParallelRun(const IgnoreRules& globs, const EntryFilter& filter, std::optional<std::size_t> max_depth,
              std::size_t root_prefix, const WalkVisitor& visit)
      : globs_(globs), filter_(filter), max_depth_(max_depth), root_prefix_(root_prefix), visit_(visit) {}

  // Wakes no waiting thread, so it suits only the first task, added before the workers start.
  void push(FolderTask task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }

  void work() {
    std::vector<char> buffer(64 * 1024);
    std::string scratch;
    FolderEntries entries;
    while (true) {
      FolderTask task;
      {
        std::unique_lock lock(mutex_);
        // An empty stack alone does not end the walk, because a busy worker may still add
        // subfolders. Only an empty stack with `busy_` at 0 means that no more work can appear.
        ready_.wait(lock, [&] { return stopped_ || !tasks_.empty() || busy_ == 0; });
        if (stopped_ || tasks_.empty()) {
          ready_.notify_all();
          return;
        }
        task = std::move(tasks_.back());
        tasks_.pop_back();
        ++busy_;
      }
      std::vector<FolderTask> found;
      visit_folder(task, entries, buffer, scratch, found);
      // The count drops and the children are added under one lock. Otherwise another worker could
      // see an empty stack with nobody busy and leave too early.
      std::lock_guard lock(mutex_);
      --busy_;
      for (auto& child : found) tasks_.push_back(std::move(child));
      ready_.notify_all();
    }
  }

  bool stopped() const { return stopped_; }

 private:
  void stop() {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ready_.notify_all();
  }

  bool report_error(const FolderTask& task, int error) {
    WalkItem failed{task.shown, {}, task.depth, EntryType::Other, std::error_code(error, std::generic_category())};
    if (visit_(failed) == WalkControl::Continue) return true;
    stop();
    return false;
  }

  void visit_folder(const FolderTask& task, FolderEntries& entries, std::vector<char>& buffer, std::string& scratch,
                    std::vector<FolderTask>& found) {
    // Below the root, a folder replaced by a link since it was listed fails to open instead of
    // being followed. The root's path has its links resolved already.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (task.depth > 0 ? O_NOFOLLOW : 0);
    platform::UniqueFd fd(::open(task.real.c_str(), flags));
    if (!fd) {
      report_error(task, errno);
      return;
    }
    if (!read_folder_entries(fd.get(), entries, buffer)) {
      report_error(task, errno);
      return;
    }
    // For "/a/b" this is 5, where "c" begins in "/a/b/c"; for "/" it is 1.
    std::size_t prefix = task.real.size() + (task.real.back() == '/' ? 0 : 1);
    auto node = std::make_shared<FrameNode>(FrameNode{task.frames, folder_frame(fd.get(), prefix, entries, scratch)});
    std::vector<const IgnoreFrame*> chain;
    for (const FrameNode* at = node.get(); at; at = at->parent.get()) chain.push_back(&at->frame);
    // The nodes were collected innermost first, but ignored_by_frames expects the outermost first.
    std::reverse(chain.begin(), chain.end());

    for (const auto& entry : entries.entries) {
      // Relaxed order is enough, since the flag only shortens the loop here and guards no other
      // data.
      if (stopped_.load(std::memory_order_relaxed)) return;
      std::string_view name = entries.name(entry);
      std::string real = joined(task.real, name);
      std::string shown = joined(task.shown, name);
      EntryType type = entry_type(fd.get(), entries.c_name(entry), entry.d_type);
      WalkItem item{shown, std::string_view(shown).substr(shown.size() - name.size()), task.depth + 1, type, {},
                    fd.get()};
      // Skipping a folder here, or by the rules below, also skips its whole subtree, as it never
      // becomes a task.
      if (filter_ && !filter_(item)) continue;
      bool is_dir = type == EntryType::Folder;
      switch (glob_decision(globs_, std::string_view(real).substr(root_prefix_), is_dir)) {
        case RuleMatch::Ignore: continue;
        case RuleMatch::Whitelist: break;
        case RuleMatch::None:
          if (ignored_by_frames(chain, real, is_dir)) continue;
          break;
      }
      if (visit_(item) == WalkControl::Stop) {
        stop();
        return;
      }
      // With a maximum depth of 3, a folder found by a task of depth 2 is visited but not queued.
      if (is_dir && !(max_depth_ && task.depth + 1 >= *max_depth_)) {
        // The views in `item` point into `shown`, so the strings may be moved only after the
        // visit.
        found.push_back({std::move(real), std::move(shown), task.depth + 1, node});
      }
    }
  }

  const IgnoreRules& globs_;
  const EntryFilter& filter_;
  std::optional<std::size_t> max_depth_;
  std::size_t root_prefix_;
  const WalkVisitor& visit_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<FolderTask> tasks_;
  std::size_t busy_ = 0;
  std::atomic<bool> stopped_{false};
};

}  // namespace

bool Walker::walk_parallel(std::size_t threads, const WalkVisitor& visit) const {
  RootStart root = start_root(visit);
  if (!root.fd) return root.go_on;
  root.fd.reset();  // workers open each folder themselves

  const std::string& real_root = root.real;
  const std::string& shown_root = root.shown;
  std::string scratch;
  std::shared_ptr<const FrameNode> above;
  // Frames arrive outermost first, so each new node takes the previous one as its parent and
  // `above` ends at the root's parent folder. It stays null when the root is "/".
  for (auto& frame : ancestor_frames(real_root, scratch)) {
    above = std::make_shared<FrameNode>(FrameNode{above, std::move(frame)});
  }
  std::size_t root_prefix = real_root == "/" ? 1 : real_root.size() + 1;
  ParallelRun run(globs_, filter_, max_depth_, root_prefix, visit);
  run.push({real_root, shown_root, 0, above});
  {
    // The jthreads join at the end of this block, so `run` outlives them and the stop flag is
    // final when it is read.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) workers.emplace_back([&run] { run.work(); });
  }
  return !run.stopped();
}

}  // namespace zuvo::indexing
