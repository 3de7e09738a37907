// The program's own update: its status now and a check (with the download of a newer release).
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "update/check.hpp"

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

constexpr Binding kBindings[] = {
    {"update_check", update_check},
    {"update_status", update_status},
};

}  // namespace

std::span<const Binding> update_commands() { return kBindings; }

}  // namespace zuvo::commands
