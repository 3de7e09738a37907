// The application handle: what the desktop framework gives the program on Windows (managed state,
// events, the main thread, the runtime for commands, the invoke key), built by `run` before setup.
// The commands layer looks AppState up through it; subsystems never see the whole.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/channel.hpp"
#include "runtime/dialogs.hpp"
#include "runtime/event_hub.hpp"

namespace boost::asio {
class thread_pool;
}

namespace zuvo {

struct AppState;

struct AppOptions {
  bool headless = true;
  // Tests without a main loop run main-thread work on the calling thread.
  bool main_thread_inline = false;
  unsigned runtime_threads = 0;  // 0: chosen from the processor count
};

class App : public std::enable_shared_from_this<App> {
 public:
  static std::shared_ptr<App> create(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppOptions& options() const { return options_; }
  // The launch's invoke key: 20 Z85 characters of 16 random bytes. Never logged or stored.
  const std::string& invoke_key() const { return invoke_key_; }

  // Managed state: registered once; later offers are discarded.
  std::shared_ptr<AppState> state() const;
  bool manage(std::shared_ptr<AppState> state);

  void set_event_hub(std::shared_ptr<EventHub> hub);
  std::shared_ptr<EventHub> event_hub() const;
  // Broadcast to every page; never fails, also when no page listens.
  void emit(std::string_view event, const nlohmann::json& payload) const;
  Channel channel(std::uint32_t id) const { return Channel(event_hub(), id); }

  void set_dialogs(std::shared_ptr<DialogHost> dialogs);
  DialogHost& dialogs() const;

  // The runtime on which asynchronous commands and their blocking work run.
  boost::asio::thread_pool& runtime();
  // Runs `work` on the main thread (the GLib main loop's thread).
  void post_main(std::function<void()> work);

  // Ends the main loop with `code`; `run` then shuts down and exits with it.
  void request_exit(int code);
  int exit_code() const { return exit_code_.load(); }
  bool exiting() const { return exiting_.load(); }

 private:
  explicit App(AppOptions options);

  AppOptions options_;
  std::string invoke_key_;
  mutable std::mutex mutex_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<EventHub> hub_;
  std::shared_ptr<DialogHost> dialogs_;
  std::unique_ptr<boost::asio::thread_pool> runtime_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> exiting_{false};
};

using AppPtr = std::shared_ptr<App>;

}  // namespace zuvo
