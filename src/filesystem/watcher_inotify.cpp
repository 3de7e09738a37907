#include "filesystem/watcher_inotify.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace zuvo::filesystem {

namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string watch_error_text(int error) {
  // The kernel says "No space left on device" when the per-user watch limit is used up.
  if (error == ENOSPC) return "the system's limit of inotify watches is reached (fs.inotify.max_user_watches)";
  if (error == EMFILE) return "the system's limit of inotify instances is reached (fs.inotify.max_user_instances)";
  return std::error_code(error, std::generic_category()).message();
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::expected<std::unique_ptr<InotifyWatcher>, std::string> InotifyWatcher::create(Callback callback) {
  std::unique_ptr<InotifyWatcher> watcher(new InotifyWatcher(std::move(callback)));
  watcher->inotify_.reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!watcher->inotify_) return std::unexpected(watch_error_text(errno));
  watcher->stop_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!watcher->stop_) return std::unexpected(watch_error_text(errno));
  return watcher;
}

InotifyWatcher::~InotifyWatcher() {
  if (reader_.joinable()) {
    std::uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
    reader_.join();
  }
}

std::expected<void, std::string> InotifyWatcher::add_root(const std::filesystem::path& root) {
  std::error_code error;
  auto status = std::filesystem::status(root, error);
  if (error) return std::unexpected(error.message());
  if (std::filesystem::is_regular_file(status)) {
    int wd = ::inotify_add_watch(inotify_.get(), root.c_str(), kMask);
    if (wd < 0) return std::unexpected(watch_error_text(errno));
    paths_[wd] = root.string();
    watch_count_ = paths_.size();
    roots_.push_back(root.string());
    return {};
  }
  if (!std::filesystem::is_directory(status)) return std::unexpected("neither a file nor a folder");
  roots_.push_back(root.string());
  return watch_tree(root.string(), nullptr);
}

int InotifyWatcher::watch_one(const std::string& folder) {
  int wd = ::inotify_add_watch(inotify_.get(), folder.c_str(), kMask | IN_ONLYDIR);
  if (wd < 0) return errno;
  paths_[wd] = folder;
  watch_count_ = paths_.size();
  return 0;
}

std::expected<void, std::string> InotifyWatcher::watch_tree(const std::string& folder,
                                                            std::vector<std::filesystem::path>* found) {
  if (int failed = watch_one(folder)) return std::unexpected(watch_error_text(failed));
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (found) found->push_back(it->path());
    if (!it->is_directory(error) || it->is_symlink(error)) continue;
    // A folder that vanished or cannot be read is left out; running out of watches is not.
    if (int failed = watch_one(it->path().string()); failed == ENOSPC) return std::unexpected(watch_error_text(failed));
  }
  return {};
}

void InotifyWatcher::forget_tree(const std::string& folder) {
  std::string below = join(folder, "");
  for (auto it = paths_.begin(); it != paths_.end();) {
    if (it->second == folder || it->second.starts_with(below)) {
      ::inotify_rm_watch(inotify_.get(), it->first);
      it = paths_.erase(it);
    } else {
      ++it;
    }
  }
  watch_count_ = paths_.size();
}

std::expected<void, std::string> InotifyWatcher::start() {
  try {
    reader_ = std::thread([this] {
      ::pthread_setname_np(::pthread_self(), "zuvo-watch-read");
      read_loop();
    });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

void InotifyWatcher::read_loop() {
  alignas(struct inotify_event) char buffer[64 * 1024];
  while (true) {
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      callback_({.error = true});
      return;
    }
    if (fds[1].revents) return;
    ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      callback_({.error = true});
      return;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += sizeof(struct inotify_event) + event->len;
      handle(*event);
    }
  }
}

void InotifyWatcher::handle(const ::inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    // Folders made while events were lost have no watch yet; watch them before saying so.
    for (const auto& root : roots_) {
      if (auto added = watch_tree(root, nullptr); !added) callback_({.error = true});
    }
    callback_({.rescan = true});
    return;
  }
  auto it = paths_.find(event.wd);
  if (it == paths_.end()) return;
  if (event.mask & IN_IGNORED) {
    paths_.erase(it);
    watch_count_ = paths_.size();
    return;
  }
  const std::string folder = it->second;
  std::string path = event.len > 0 ? join(folder, event.name) : folder;
  const bool is_dir = event.mask & IN_ISDIR;

  WatchMessage message;
  message.paths.emplace_back(path);
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    // A folder's own removal is already reported by its parent; only a root's is news.
    if (std::find(roots_.begin(), roots_.end(), folder) == roots_.end()) return;
    message.kind = ChangeKind::Remove;
  } else if (event.mask & IN_CREATE) {
    message.kind = ChangeKind::Create;
  } else if (event.mask & IN_DELETE) {
    message.kind = ChangeKind::Remove;
  } else if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
    message.kind = ChangeKind::Rename;
  } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
    message.kind = ChangeKind::Modify;
  }
  if (is_dir && (event.mask & IN_MOVED_FROM)) forget_tree(path);
  if (is_dir && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
    if (auto added = watch_tree(path, &message.paths); !added) callback_({.error = true});
  }
  callback_(std::move(message));
}

}  // namespace zuvo::filesystem
