// Workspace, recent projects, saved sessions, start-up information and folder trust.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "lsp/registry.hpp"
#include "media/media_registry.hpp"
#include "workspace/recent.hpp"
#include "workspace/sessions.hpp"
#include "workspace/startup_info.hpp"
#include "workspace/trust.hpp"
#include "workspace/workspace_open.hpp"

namespace zuvo::commands {

namespace {

Reply workspace_open(CommandContext& ctx) {
  auto paths = ctx.arg<std::vector<std::string>>("paths");
  auto& state = ctx.state();
  auto opened = workspace::workspace_open(ctx.app(), state.workspace, *state.db, state.watcher_slot, paths);
  // The workspace that was open is closed now: its media URLs stop serving, its language servers end.
  if (opened) {
    media::forget_workspace_media(state.media);
    lsp::lsp_stop_all(*state.language_servers);
  }
  return reply(opened);
}

Reply workspace_close(CommandContext& ctx) {
  auto& state = ctx.state();
  workspace::workspace_close(state.workspace, state.watcher_slot);
  media::forget_workspace_media(state.media);
  lsp::lsp_stop_all(*state.language_servers);
  return Reply::success();
}

Reply workspace_current(CommandContext& ctx) {
  auto roots = ctx.state().workspace.roots();
  if (!roots) return Reply::success();
  return Reply::success(workspace::workspace_info(*roots));
}

Reply recent_list(CommandContext& ctx) {
  auto db = ctx.state().db->lock();
  return reply(workspace::recent_list(*db));
}

Reply recent_pin(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto pinned = ctx.arg<bool>("pinned");
  auto db = ctx.state().db->lock();
  return reply(workspace::recent_pin(*db, path, pinned));
}

Reply recent_remove(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto db = ctx.state().db->lock();
  return reply(workspace::recent_remove(*db, path));
}

Reply workspace_session_save(CommandContext& ctx) {
  auto session = ctx.arg<std::string>("session");
  auto& state = ctx.state();
  return reply(workspace::session_save(state.workspace, *state.db, session));
}

Reply workspace_session_load(CommandContext& ctx) {
  auto& state = ctx.state();
  auto loaded = TRY(workspace::session_load(state.workspace, *state.db));
  return loaded ? Reply::success(*loaded) : Reply::success();
}

Reply app_startup_info(CommandContext& ctx) {
  auto& state = ctx.state();
  // A page composited on the CPU has no GPU to draw terminals with, and WebKit does not show a
  // WebGL canvas's new frames there: its terminals draw with the DOM.
  std::optional<std::string> page_renderer;
  if (state.window.page_drawn_on_cpu) page_renderer = "dom";
  return Reply::success(workspace::app_startup_info(state.open_path, state.data_dir, std::move(page_renderer)));
}

Reply workspace_trust_get(CommandContext& ctx) {
  auto& state = ctx.state();
  return reply(workspace::workspace_trust_status(state.workspace, *state.db));
}

Reply workspace_trust_set(CommandContext& ctx) {
  auto trusted = ctx.arg<bool>("trusted");
  auto& state = ctx.state();
  auto status = workspace::workspace_trust_set(state.workspace, *state.db, trusted);
  // Servers started while the folders were trusted do not outlive the restriction.
  if (status && !trusted) lsp::lsp_stop_all(*state.language_servers);
  return reply(status);
}

constexpr Binding kWorkspaceBindings[] = {
    {"workspace_open", workspace_open},
    {"workspace_close", workspace_close},
    {"workspace_current", workspace_current},
    {"recent_list", recent_list},
    {"recent_pin", recent_pin},
    {"recent_remove", recent_remove},
    {"workspace_session_save", workspace_session_save},
    {"workspace_session_load", workspace_session_load},
    {"app_startup_info", app_startup_info},
    {"workspace_trust_get", workspace_trust_get},
    {"workspace_trust_set", workspace_trust_set},
};

}  // namespace

std::span<const Binding> workspace_commands() { return kWorkspaceBindings; }

}  // namespace zuvo::commands
