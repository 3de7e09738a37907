// The front end's side of agents' browser use: answering a pane request, listing the panes agents
// use, taking a pane back and giving it back.
#include "state/app_state.hpp"
#include "browser_tools/agent_control.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

Reply agent_browser_answer(CommandContext& ctx) {
  auto ask = ctx.arg<std::uint64_t>("ask");
  auto pane = ctx.optional_arg<std::string>("pane");
  auto created = ctx.optional_arg<bool>("created");
  auto error = ctx.optional_arg<std::string>("error");
  return reply(browser_tools::agent_browser_answer(*ctx.state().agent_browser, ask, std::move(pane), created,
                                                   std::move(error)));
}

Reply agent_browser_panes(CommandContext& ctx) {
  return Reply::success(nlohmann::ordered_json(ctx.state().agent_browser->panes()));
}

Reply agent_browser_stop(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto stopped = ctx.arg<bool>("stopped");
  auto context = browser_tools_context(ctx.app().shared_from_this(), ctx.state());
  return Reply::success(browser_tools::agent_browser_stop(context, pane, stopped));
}

}  // namespace

std::span<const Binding> agent_browser_commands() {
  static const Binding bindings[] = {
      {"agent_browser_answer", agent_browser_answer},
      {"agent_browser_panes", agent_browser_panes},
      {"agent_browser_stop", agent_browser_stop},
  };
  return bindings;
}

}  // namespace zuvo::commands
