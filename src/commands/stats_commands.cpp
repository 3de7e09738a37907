#include "commands/areas.hpp"
#include "stats/stats.hpp"

namespace zuvo::commands {

namespace {

Reply system_stats(CommandContext& ctx) {
  auto& state = ctx.state();
  // Running terminal sessions (terminal_infos) and chat sessions (chat_sessions_list) with a
  // process join this list, in that order, as those registries land.
  std::vector<stats::SessionProcess> sessions;
  return Reply::success(stats::system_stats(state.stats, sessions));
}

const Binding kBindings[] = {
    {"system_stats", system_stats},
};

}  // namespace

std::span<const Binding> stats_commands() { return kBindings; }

}  // namespace zuvo::commands
