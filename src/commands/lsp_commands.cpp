// Language servers: the catalogue with the programs found, and running servers.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "lsp/discovery.hpp"
#include "lsp/server_start.hpp"

namespace zuvo::commands {

namespace {

// Lists the language servers and starts, feeds and stops them for the front end. lsp_start takes a
// channel from the caller, while lsp_send and lsp_stop address a server by its session number in
// the shared language_servers state. The wrappers only decode and forward; the sessions themselves
// are kept in that state.
Reply lsp_servers(CommandContext& ctx) {
  auto& state = ctx.state();
  return Reply::success(nlohmann::ordered_json(lsp::lsp_servers(state.workspace, *state.db)));
}

Reply lsp_start(CommandContext& ctx) {
  auto server_id = ctx.arg<std::string>("serverId");
  auto root = ctx.arg<std::string>("root");
  auto channel = ctx.channel_arg();
  auto& state = ctx.state();
  // The start gets the server table and last_lsp_id from the shared state, so they outlast this
  // call. The channel is moved and must not be used afterwards.
  return reply(lsp::lsp_start({state.workspace, *state.db, state.language_servers, state.last_lsp_id}, server_id, root,
                              std::move(channel)));
}

Reply lsp_send(CommandContext& ctx) {
  auto session = ctx.arg<std::uint32_t>("session");
  auto message = ctx.arg<std::string>("message");
  return reply(lsp::lsp_send(*ctx.state().language_servers, session, message));
}

Reply lsp_stop(CommandContext& ctx) {
  auto session = ctx.arg<std::uint32_t>("session");
  // No result is looked at, so the command answers success without telling whether the session was
  // still there.
  lsp::lsp_stop(*ctx.state().language_servers, session);
  return Reply::success();
}

constexpr Binding kLspBindings[] = {
    {"lsp_servers", lsp_servers},
    {"lsp_start", lsp_start},
    {"lsp_send", lsp_send},
    {"lsp_stop", lsp_stop},
};

}  // namespace

std::span<const Binding> lsp_commands() { return kLspBindings; }

}  // namespace zuvo::commands
