#include "platform/tick_thread.hpp"

#include <atomic>
#include <system_error>

#include "platform/named_thread.hpp"

namespace zuvo::platform {

struct TickThread::Control {
  std::shared_ptr<PassWake> wake;
  std::atomic<bool> stopping{false};
};

namespace {

void run_passes(TickThread::Control& control, std::chrono::milliseconds tick, const TickThread::Pass& pass) {
  auto next_tick = std::chrono::steady_clock::now() + tick;
  while (true) {
    bool early = control.wake->wait_until(next_tick);
    if (control.stopping) return;
    pass(early);
    if (!early) next_tick = std::chrono::steady_clock::now() + tick;
  }
}

}  // namespace

TickThread::TickThread(Key, std::shared_ptr<Control> control) : control_(std::move(control)) {}

Result<std::unique_ptr<TickThread>> TickThread::start(std::string name, std::chrono::milliseconds tick,
                                                      std::shared_ptr<PassWake> wake, Pass pass) {
  auto control = std::make_shared<Control>();
  control->wake = wake ? std::move(wake) : std::make_shared<PassWake>();
  auto owner = std::make_unique<TickThread>(Key{}, control);
  try {
    owner->thread_ = std::thread([control, name = std::move(name), tick, pass = std::move(pass)] {
      name_this_thread(name);
      run_passes(*control, tick, pass);
    });
  } catch (const std::system_error& error) {
    return fail(CommandError::terminal(error.code().message()));
  }
  return owner;
}

void TickThread::stop() {
  control_->stopping = true;
  control_->wake->raise();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace zuvo::platform
