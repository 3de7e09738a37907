#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "stats/stats.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::commands {

namespace {

Reply system_stats(CommandContext& ctx) {
  auto& state = ctx.state();
  // Running terminal sessions with a process; chat sessions join after them when they exist.
  std::vector<stats::SessionProcess> sessions;
  for (const auto& info : terminals::terminal_list(*state.terminals)) {
    if (info.running && info.pid) sessions.push_back({info.id, static_cast<pid_t>(*info.pid)});
  }
  return Reply::success(stats::system_stats(state.stats, sessions));
}

const Binding kStatsBindings[] = {
    {"system_stats", system_stats},
};

}  // namespace

std::span<const Binding> stats_commands() { return kStatsBindings; }

}  // namespace zuvo::commands
