/*
 * Tells the front end whether the app is in the background and sends it there on request. The
 * question only reads the state, while the move works through a context built from the app and
 * state pointers.
 */
#include "state/app_state.hpp"
#include "background/background_mode.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

Reply app_in_background(CommandContext& ctx) {
  return Reply::success(background::in_background(ctx.state().background));
}

Reply app_to_background(CommandContext& ctx) {
  return reply(background::to_background(background_context(ctx.app_ptr(), ctx.state_ptr())));
}

const Binding kBackgroundBindings[] = {
    {"app_in_background", app_in_background},
    {"app_to_background", app_to_background},
};

}  // namespace

std::span<const Binding> background_commands() { return kBackgroundBindings; }

}  // namespace zuvo::commands
