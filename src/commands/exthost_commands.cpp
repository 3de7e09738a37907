// The extension host: Node.js discovery, the host process and its relay, web-view pages,
// extensions' secrets and images.
#include "commands/areas.hpp"
#include "common/try.hpp"
#include "exthost/extension_image.hpp"
#include "exthost/host_process.hpp"
#include "exthost/node_probe.hpp"
#include "exthost/script_path.hpp"
#include "exthost/secrets.hpp"
#include "state/app_state.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

// Connects the front end to the extension host: it finds Node.js, starts the host with a channel,
// relays messages to it and stops it, and it answers for the pages, secrets and images of
// extensions. The start, send, stop, path and page commands share the ExtHostState kept in the
// application state. The secret commands need none of that state, only an extension id and a key.
// The image command takes its folder from the extension service.
exthost::ExtHostState& host_state(CommandContext& ctx) { return *ctx.state().exthost; }

Reply exthost_node(CommandContext& ctx) {
  auto node_path = ctx.optional_arg<std::string>("nodePath");
  return Reply::success(nlohmann::ordered_json(exthost::find_node(node_path)));
}

Reply exthost_start(CommandContext& ctx) {
  auto node_path = ctx.optional_arg<std::string>("nodePath");
  auto channel = ctx.channel_arg();
  auto& state = ctx.state();
  // The braces gather the parts of the application state that a start needs: host state, database,
  // workspace and data folder. The channel is moved in, so it must not be used after this call.
  return reply(exthost::exthost_start({*state.exthost, *state.db, state.workspace, state.data_dir}, node_path,
                                      std::move(channel)));
}

Reply exthost_send(CommandContext& ctx) {
  auto generation = ctx.arg<std::uint32_t>("generation");
  // Both arguments are decoded in full before the relay is touched, so a malformed batch sends
  // none of its messages.
  auto messages = ctx.arg<std::vector<std::string>>("messages");
  return reply(exthost::exthost_send(host_state(ctx), generation, messages));
}

Reply exthost_stop(CommandContext& ctx) {
  // Nothing is read back from the shutdown, so the command answers success without saying whether
  // a host was running.
  exthost::exthost_shutdown(host_state(ctx), exthost::kStopGrace);
  return Reply::success();
}

// {dataDir, appRoot, script, webviewPort}; the page server starts with the first call.
Reply exthost_paths(CommandContext& ctx) {
  auto& state = ctx.state();
  // The port comes first because it is the step that can fail through TRY: the front end gets
  // either all four fields or an error, not a partial object.
  auto port = TRY(exthost::page_server_port(state.exthost->pages));
  auto folder = exthost::program_folder();
  nlohmann::ordered_json out;
  out["dataDir"] = workspace::path_text(state.data_dir / "exthost");
  // Without a program folder appRoot is the empty string, while the script path is still worked
  // out from the empty folder value.
  out["appRoot"] = folder ? workspace::path_text(*folder) : std::string();
  out["script"] = workspace::path_text(exthost::exthost_script_path(folder));
  out["webviewPort"] = port;
  return Reply::success(std::move(out));
}

Reply exthost_page_set(CommandContext& ctx) {
  auto handle = ctx.arg<std::string>("handle");
  auto html = ctx.arg<std::string>("html");
  auto roots = ctx.arg<std::vector<std::string>>("roots");
  return reply(exthost::exthost_page_set(*host_state(ctx).pages.registry, handle, std::move(html), roots));
}

Reply exthost_page_remove(CommandContext& ctx) {
  auto handle = ctx.arg<std::string>("handle");
  // The handle is the one given to exthost_page_set, and the registry is the same. The outcome of
  // the removal is not reported.
  host_state(ctx).pages.registry->remove(handle);
  return Reply::success();
}

Reply exthost_secret_get(CommandContext& ctx) {
  auto extension_id = ctx.arg<std::string>("extensionId");
  auto key = ctx.arg<std::string>("key");
  auto value = TRY(exthost::read_extension_secret(extension_id, key));
  // A secret that is not there is no failure and answers null; a stored empty text answers "", so
  // the caller can tell the two apart.
  return Reply::success(value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr));
}

Reply exthost_secret_set(CommandContext& ctx) {
  auto extension_id = ctx.arg<std::string>("extensionId");
  auto key = ctx.arg<std::string>("key");
  auto value = ctx.arg<std::string>("value");
  return reply(exthost::store_extension_secret(extension_id, key, value));
}

Reply exthost_secret_delete(CommandContext& ctx) {
  auto extension_id = ctx.arg<std::string>("extensionId");
  auto key = ctx.arg<std::string>("key");
  return reply(exthost::delete_extension_secret(extension_id, key));
}

Reply exthost_image(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  return reply(exthost::read_extension_file(path, ctx.state().extensions->extensions_dir));
}

// Being constexpr at namespace scope, the table has static storage, which the span returned by
// exthost_commands relies on.
constexpr Binding kExthostBindings[] = {
    {"exthost_image", exthost_image},
    {"exthost_node", exthost_node},
    {"exthost_page_remove", exthost_page_remove},
    {"exthost_page_set", exthost_page_set},
    {"exthost_paths", exthost_paths},
    {"exthost_secret_delete", exthost_secret_delete},
    {"exthost_secret_get", exthost_secret_get},
    {"exthost_secret_set", exthost_secret_set},
    {"exthost_send", exthost_send},
    {"exthost_start", exthost_start},
    {"exthost_stop", exthost_stop},
};

}  // namespace

std::span<const Binding> exthost_commands() { return kExthostBindings; }

}  // namespace zuvo::commands
