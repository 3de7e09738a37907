/*
 * Launches an agent in a terminal: the arguments are gathered into one LaunchRequest, the caller's
 * channel becomes the terminal's sink, and the reply carries the terminal's info.
 */
#include "agents/agent_launch.hpp"
#include "state/app_state.hpp"
#include "commands/agent_args.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::agents;

Reply agent_launch_command(CommandContext& ctx) {
  LaunchRequest request;
  request.agent_id = ctx.arg<std::string>("agentId");
  request.cwd = ctx.optional_arg<std::string>("cwd");
  auto cols = ctx.arg<std::uint16_t>("cols");
  auto rows = ctx.arg<std::uint16_t>("rows");
  read_launch_options(ctx, request);
  auto channel = ctx.channel_arg();

  // A failed launch leaves through TRY with its own error, so no terminal info is written for it.
  auto info = TRY(agent_launch(launch_context(ctx.state()), request, cols, rows, terminals::channel_sink(channel)));
  return Reply::success(terminals::write_terminal_info(info));
}

constexpr Binding kAgentBindings[] = {
    {"agent_launch", agent_launch_command},
};

}  // namespace

std::span<const Binding> agent_commands() { return kAgentBindings; }

}  // namespace zuvo::commands
