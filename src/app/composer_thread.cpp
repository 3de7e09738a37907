#include "app/composer_thread.hpp"

#include <thread>

#include "platform/named_thread.hpp"

namespace zuvo {

void composer_tick(App& app, AppState& state, const MissionPass& mission_pass) {
  auto delivery = delivery_context(state);
  for (const auto& target : composer::composer_pass(delivery)) app.emit("composer-changed", target);
  auto runs = kestrix_context(state);
  for (const auto& target : kestrix::kestrix_pass(runs)) app.emit("composer-changed", target);
  if (mission_pass) {
    for (const auto& mission : mission_pass()) app.emit("vantor-changed", mission);
  }
}

Status start_composer_thread(const std::shared_ptr<App>& app, MissionPass mission_pass) {
  std::weak_ptr<App> handle = app;
  return platform::start_named_thread("zuvo-composer", [handle, mission_pass = std::move(mission_pass)] {
    while (true) {
      std::this_thread::sleep_for(composer::kTick);
      auto app = handle.lock();
      if (!app || app->exiting()) return;
      auto state = app->state();
      if (state) composer_tick(*app, *state, mission_pass);
    }
  });
}

}  // namespace zuvo
