/*
 * Serves the terminal commands: each handler reads its typed arguments from the context, calls an
 * operation on the terminals held in the shared application state, and turns the result into a
 * reply. Spawning takes the longest path: it checks the arguments, chooses a working folder, fills
 * a request and connects the caller's channel to the new session. Attaching connects a channel to
 * a session that already exists, found by its id. Spawning, killing and removing also hand over a
 * callback that writes audit rows. The remaining handlers report the available shells, the default
 * shell and single environment variables.
 */
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "platform/program_lookup.hpp"
#include "plugins/listing.hpp"
#include "terminals/terminal_ops.hpp"
#include "terminals/terminal_spawn.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::terminals;

AuditWrite audit_writer(AppState& state) {
  // The callback captures its own copy of the database pointer and not the state, so it can be
  // kept and called after this function has returned. With no database it does nothing.
  return [db = state.db](std::string_view action, const std::string& target, const std::string& detail) {
    if (db) audit_log_write(*db, action, target, detail);
  };
}

// A plugin's command runs in the plugin's own folder, which lies outside the workspace (and must
// not fall back to the home folder when no workspace is open); any other folder follows the
// workspace's rule.
Result<std::filesystem::path> working_folder(AppState& state, const std::optional<std::string>& requested) {
  if (requested) {
    // The plugin lookup has to come before the workspace rule. An error from it ends the command,
    // while an empty result means the folder is no plugin's and falls through to default_cwd.
    if (auto plugin = TRY(plugins::plugin_working_folder(state.plugin_folders->plugins_dir, *requested))) return *plugin;
  }
  return workspace::default_cwd(state.workspace, requested);
}

Reply terminal_spawn_command(CommandContext& ctx) {
  auto shell = ctx.optional_arg<std::string>("shell");
  auto cwd_arg = ctx.optional_arg<std::string>("cwd");
  auto cols = ctx.arg<std::uint16_t>("cols");
  auto rows = ctx.arg<std::uint16_t>("rows");
  auto args = ctx.optional_arg<std::vector<std::string>>("args");
  auto env = ctx.optional_arg<nlohmann::json>("env");
  auto title = ctx.optional_arg<std::string>("title");
  auto observe = ctx.optional_arg<bool>("observe").value_or(false);
  auto channel = ctx.channel_arg();
  // The map and its values are checked by hand because the argument is read as raw JSON; a list or
  // a number is refused here, before items() walks it.
  if (env && !env->is_object()) ctx.fail_arg("env", "invalid type: " + detail::describe_json(*env) + ", expected a map");
  SpawnRequest request;
  if (env) {
    for (const auto& [name, value] : env->items()) {  // ascending byte order of names
      if (!value.is_null() && !value.is_string()) {
        ctx.fail_arg("env", "invalid type: " + detail::describe_json(value) + ", expected a string");
      }
      // A null value is kept as an entry without a value, distinct from an empty text. {"A": "1",
      // "B": null} becomes ("A", "1") and ("B", nullopt).
      request.env.emplace_back(name, value.is_null() ? std::nullopt : std::optional(value.get<std::string>()));
    }
  }
  auto& state = ctx.state();
  // The folder is resolved only after all arguments have been read and checked, so a malformed env
  // is reported before any problem with the folder.
  auto cwd = TRY(working_folder(state, cwd_arg));
  request.shell = std::move(shell);
  request.args = std::move(args);
  request.title = std::move(title);
  request.cwd = std::move(cwd);
  request.cols = cols;
  request.rows = rows;
  request.observe = observe;
  // The sink is built from the channel of this very call, so the caller that spawns the session is
  // the one connected to it.
  auto info = TRY(terminal_spawn(state.terminals, state.last_session_id, std::move(request), channel_sink(channel),
                                 audit_writer(state)));
  return Reply::success(write_terminal_info(info));
}

Reply terminal_write_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto data = ctx.arg<std::string>("data");
  return reply(terminal_write_bytes(*ctx.state().terminals, id, data));
}

Reply terminal_resize_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto cols = ctx.arg<std::uint16_t>("cols");
  auto rows = ctx.arg<std::uint16_t>("rows");
  return reply(terminal_resize(*ctx.state().terminals, id, cols, rows));
}

Reply terminal_kill_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto& state = ctx.state();
  return reply(terminal_kill(state.terminals, id, audit_writer(state)));
}

Reply terminal_remove_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto& state = ctx.state();
  // No result is looked at here, so the command answers success even when the id names no session.
  terminal_remove(state.terminals, id, audit_writer(state));
  return Reply::success();
}

Reply terminal_list_command(CommandContext& ctx) {
  // Starts as an explicit array, so that having no terminals answers [] and not null, which is
  // what a default JSON value would give.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& info : terminal_list(*ctx.state().terminals)) out.push_back(write_terminal_info(info));
  return Reply::success(std::move(out));
}

Reply terminal_snapshot_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  return reply(terminal_snapshot(*ctx.state().terminals, id));
}

Reply terminal_screen_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  return reply(terminal_screen(*ctx.state().terminals, id));
}

Reply terminal_attach_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto channel = ctx.channel_arg();
  // A failed attach returns its error here, before any part of the answer is built.
  auto info = TRY(terminal_attach(*ctx.state().terminals, id, channel_sink(channel)));
  nlohmann::ordered_json out;
  out["meta"] = write_terminal_info(info);
  out["replay"] = "";
  return Reply::success(std::move(out));
}

Reply terminal_detach_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  return reply(terminal_detach(*ctx.state().terminals, id));
}

Reply terminal_shells_command(CommandContext&) { return Reply::success(platform::available_shells()); }

Reply terminal_default_shell_command(CommandContext&) {
  auto program = platform::default_shell_program();
  // The answer is a pair in fixed order, the program first and then its arguments. The arguments
  // are derived from the program just found, so the two belong together.
  return Reply::success(nlohmann::ordered_json::array({program, platform::default_shell_args(program)}));
}

Reply env_var_command(CommandContext& ctx) {
  auto value = environment_value(ctx.arg<std::string>("name"));
  // A variable without a value answers null and is not an error.
  return value ? Reply::success(*value) : Reply::success();
}

// The handlers end in _command because the using directive above brings in operations with the
// plain names. A handler called terminal_resize would hide the operation it has to call.
constexpr Binding kTerminalBindings[] = {
    {"terminal_spawn", terminal_spawn_command},
    {"terminal_write", terminal_write_command},
    {"terminal_resize", terminal_resize_command},
    {"terminal_kill", terminal_kill_command},
    {"terminal_remove", terminal_remove_command},
    {"terminal_list", terminal_list_command},
    {"terminal_snapshot", terminal_snapshot_command},
    {"terminal_screen", terminal_screen_command},
    {"terminal_attach", terminal_attach_command},
    {"terminal_detach", terminal_detach_command},
    {"terminal_shells", terminal_shells_command},
    {"terminal_default_shell", terminal_default_shell_command},
    {"env_var", env_var_command},
};

}  // namespace

std::span<const Binding> terminal_commands() { return kTerminalBindings; }

}  // namespace zuvo::commands
