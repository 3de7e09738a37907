// The one thread that owns the panes ("zuvo-browser"): it stands where the window thread owns
// WebView2 objects, so every pane table is touched by it alone and needs no lock. Other threads
// post work and wait on a one-shot reply with a time limit; the thread's own steps may also post
// work for later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zuvo::browser {

inline constexpr std::string_view kNoAnswerText = "the window did not answer in time";

// The reply end of one wait: a send never blocks; after the waiter gave up it is dropped.
template <typename T>
class OneShot {
 public:
  OneShot() : cell_(std::make_shared<Cell>()) {}
  void send(std::expected<T, std::string> value) const {
    std::lock_guard lock(cell_->mutex);
    if (cell_->value) return;
    cell_->value = std::move(value);
    cell_->ready.notify_all();
  }
  std::expected<T, std::string> wait(std::chrono::milliseconds limit, std::string_view late_text) const {
    std::unique_lock lock(cell_->mutex);
    if (!cell_->ready.wait_for(lock, limit, [&] { return cell_->value.has_value(); })) {
      return std::unexpected(std::string(late_text));
    }
    return *cell_->value;
  }

 private:
  struct Cell {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::expected<T, std::string>> value;
  };
  std::shared_ptr<Cell> cell_;
};

class OwnerThread;

// Work posted for later: it runs on the owner thread once its time has come, unless this handle
// was dropped or cancelled first, or the thread stopped. It must not outlive its thread.
class DelayedWork {
 public:
  DelayedWork() = default;
  ~DelayedWork() { cancel(); }
  DelayedWork(DelayedWork&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_) {}
  DelayedWork& operator=(DelayedWork&& other) noexcept {
    if (this != &other) {
      cancel();
      owner_ = std::exchange(other.owner_, nullptr);
      id_ = other.id_;
    }
    return *this;
  }
  DelayedWork(const DelayedWork&) = delete;
  DelayedWork& operator=(const DelayedWork&) = delete;
  void cancel();

 private:
  friend class OwnerThread;
  DelayedWork(OwnerThread* owner, std::uint64_t id) : owner_(owner), id_(id) {}
  OwnerThread* owner_ = nullptr;
  std::uint64_t id_ = 0;
};

class OwnerThread {
 public:
  OwnerThread();
  ~OwnerThread() { stop(); }
  // Runs what is queued, then joins; later posts are refused. Never from the thread itself.
  void stop();
  OwnerThread(const OwnerThread&) = delete;
  OwnerThread& operator=(const OwnerThread&) = delete;

  // False once the thread is stopping; `work` is then dropped unrun.
  bool post(std::function<void()> work);
  bool on_owner_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Runs `work` after `delay`, after whatever was posted before it is due; an empty handle once
  // the thread is stopping.
  [[nodiscard]] DelayedWork post_after(std::chrono::milliseconds delay, std::function<void()> work);

 private:
  friend class DelayedWork;
  struct Due {
    std::uint64_t id;
    std::chrono::steady_clock::time_point when;
    std::function<void()> work;
  };
  void loop();
  void cancel(std::uint64_t id);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<Due> later_;  // few: one per pane at most
  std::uint64_t last_id_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// Runs `work(reply)` on the owner thread and waits up to `wait` for its answer; "the window did
// not answer in time" when none comes, also when `work` dropped its reply. Never call it on the
// owner thread itself.
template <typename T, typename Work>
std::expected<T, std::string> on_window_thread(OwnerThread& owner, Work work,
                                               std::chrono::milliseconds wait = std::chrono::seconds(5)) {
  OneShot<T> reply;
  if (!owner.post([work = std::move(work), reply]() mutable { work(reply); })) {
    return std::unexpected(std::string("the browser panes are shutting down"));
  }
  return reply.wait(wait, kNoAnswerText);
}

}  // namespace zuvo::browser
