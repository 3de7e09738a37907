#include "app/composer_thread.hpp"

#include <thread>

#include "platform/named_thread.hpp"

namespace zuvo {

namespace {

void mission_tick(App& app, const MissionPass& mission_pass) {
  for (const auto& mission : mission_pass()) app.emit("vantor-changed", mission);
}

}  // namespace

void composer_tick(App& app, AppState& state, const MissionPass& mission_pass) {
  auto delivery = delivery_context(state);
  for (const auto& target : composer::composer_pass(delivery)) app.emit("composer-changed", target);
  auto runs = kestrix_context(state);
  for (const auto& target : kestrix::kestrix_pass(runs)) app.emit("composer-changed", target);
  if (mission_pass) mission_tick(app, mission_pass);
}

Status start_composer_thread(const std::shared_ptr<App>& app, MissionPass mission_pass) {
  std::weak_ptr<App> handle = app;
  return platform::start_named_thread("zuvo-composer", [handle, mission_pass = std::move(mission_pass)] {
    auto next_tick = std::chrono::steady_clock::now() + composer::kTick;
    while (true) {
      // Between ticks the mission engine may wake the thread, so that an agent's turn or a check's
      // result is taken at once rather than up to a tick later; only its pass runs then.
      std::shared_ptr<vantor::PassWake> wake;
      if (auto app = handle.lock(); app && mission_pass) {
        if (auto state = app->state()) wake = state->missions->wake;
      }
      bool early = false;
      if (wake) {
        early = wake->wait_until(next_tick);
      } else {
        std::this_thread::sleep_until(next_tick);
      }
      auto app = handle.lock();
      if (!app || app->exiting()) return;
      auto state = app->state();
      if (early) {
        if (state) mission_tick(*app, mission_pass);
        continue;
      }
      if (state) composer_tick(*app, *state, mission_pass);
      next_tick = std::chrono::steady_clock::now() + composer::kTick;
    }
  });
}

}  // namespace zuvo
