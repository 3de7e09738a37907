#include "runtime/app_handle.hpp"

#include <glib.h>

#include <algorithm>
#include <thread>

#include "common/boost.hpp"
#include "runtime/invoke_key.hpp"

namespace zuvo {

std::shared_ptr<App> App::create(AppOptions options) {
  return std::shared_ptr<App>(new App(options));
}

App::App(AppOptions options)
    : options_(options), invoke_key_(make_invoke_key()), dialogs_(std::make_shared<HeadlessDialogs>()) {
  unsigned threads = options.runtime_threads;
  // Command handlers block on files, git and the network; a generous pool keeps a slow command from
  // holding up the others.
  if (threads == 0) threads = std::max(8u, 2 * std::thread::hardware_concurrency());
  runtime_ = std::make_unique<boost::asio::thread_pool>(threads);
}

App::~App() {
  runtime_->stop();
  if (runtime_->get_executor().running_in_this_thread()) {
    // The last reference went in one of the pool's own tasks: that thread cannot join itself, and the
    // pool must outlive it, so another thread waits for the pool and frees it.
    std::thread([pool = std::move(runtime_)] { pool->join(); }).detach();
    return;
  }
  runtime_->join();
}

std::shared_ptr<AppState> App::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool App::manage(std::shared_ptr<AppState> state) {
  std::lock_guard lock(mutex_);
  if (state_) return false;
  state_ = std::move(state);
  return true;
}

void App::set_event_hub(std::shared_ptr<EventHub> hub) {
  std::lock_guard lock(mutex_);
  hub_ = std::move(hub);
}

std::shared_ptr<EventHub> App::event_hub() const {
  std::lock_guard lock(mutex_);
  return hub_;
}

void App::emit(std::string_view event, const nlohmann::json& payload) const {
  if (auto hub = event_hub()) hub->emit(event, payload);
}

void App::set_dialogs(std::shared_ptr<DialogHost> dialogs) {
  std::lock_guard lock(mutex_);
  dialogs_ = std::move(dialogs);
}

DialogHost& App::dialogs() const {
  std::lock_guard lock(mutex_);
  return *dialogs_;
}

boost::asio::thread_pool& App::runtime() { return *runtime_; }

void App::post_main(std::function<void()> work) {
  if (options_.main_thread_inline) {
    work();
    return;
  }
  using Work = std::function<void()>;
  // GLib owns the work until its destroy notify hands it back to a unique_ptr.
  auto boxed = std::make_unique<Work>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed.release(), [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); });
}

void App::request_exit(int code) {
  if (exiting_.exchange(true)) return;
  exit_code_ = code;
  // run() iterates the loop until it sees the flag; waking the context is enough.
  g_main_context_wakeup(nullptr);
}

}  // namespace zuvo
