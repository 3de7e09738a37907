// The program's own update: its status now, a check (with the download of a newer release) and the
// install of the downloaded one.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "update/check.hpp"
#include "update/install.hpp"

namespace zuvo::commands {

namespace {

Reply update_status(CommandContext& ctx) {
  auto& state = ctx.state();
  return Reply::success(update::write_update_status(update::update_status_now(state.updates, *state.db)));
}

Reply update_check(CommandContext& ctx) {
  auto& state = ctx.state();
  return Reply::success(update::write_update_status(update::update_check_and_download(state.updates, *state.db)));
}

// Prepares the pending release and ends the program; the exit switches to it and starts it.
Reply update_install(CommandContext& ctx) {
  auto& state = ctx.state();
  TRY(update::prepare_install(state.updates, *state.db));
  ctx.app().request_exit(0);
  return Reply::success();
}

constexpr Binding kUpdateBindings[] = {
    {"update_check", update_check},
    {"update_install", update_install},
    {"update_status", update_status},
};

}  // namespace

std::span<const Binding> update_commands() { return kUpdateBindings; }

}  // namespace zuvo::commands
