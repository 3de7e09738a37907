#include <cstdlib>
#include <filesystem>

#include "app/audit_log.hpp"
#include "commands/areas.hpp"
#include "terminals/program_lookup.hpp"
#include "terminals/session_create.hpp"
#include "terminals/terminal_ops.hpp"
#include "terminals/unicode_text.hpp"
#include "terminals/utf8_chunker.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::terminals;

constexpr std::size_t kMaxArgs = 256;
constexpr std::size_t kMaxArgBytes = 32768;
constexpr std::size_t kMaxEnv = 512;
constexpr std::size_t kMaxTitleChars = 120;

AuditWrite audit_writer(AppState& state) {
  return [db = state.db](std::string_view action, const std::string& target, const std::string& detail) {
    if (db) audit_log_write(*db, action, target, detail);
  };
}

bool blank(const std::string& text) { return trim(to_u32(text)).empty(); }

std::string spawn_title(const std::optional<std::string>& title, const std::string& program) {
  if (title && !blank(*title)) {
    auto chars = to_u32(*title);
    if (chars.size() > kMaxTitleChars) chars.resize(kMaxTitleChars);
    return to_utf8(chars);
  }
  auto name = std::filesystem::path(program).filename().string();
  return name.empty() ? program : utf8_lossy(name);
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
  if (env && !env->is_object()) ctx.fail_arg("env", "invalid type: " + detail::describe_json(*env) + ", expected a map");
  std::vector<std::pair<std::string, std::optional<std::string>>> entries;
  if (env) {
    for (const auto& [name, value] : env->items()) {  // ascending byte order of names
      if (!value.is_null() && !value.is_string()) {
        ctx.fail_arg("env", "invalid type: " + detail::describe_json(value) + ", expected a string");
      }
      if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) continue;
      entries.emplace_back(name, value.is_null() ? std::nullopt : std::optional(value.get<std::string>()));
    }
  }
  auto& state = ctx.state();

  auto cwd = workspace::default_cwd(state, cwd_arg);
  if (!cwd) return Reply::error(cwd.error());
  std::string program = shell && !blank(*shell) ? *shell : default_shell_program();
  std::vector<std::string> program_args = args ? *args : default_shell_args(program);
  bool too_long = std::any_of(program_args.begin(), program_args.end(),
                              [](const std::string& arg) { return arg.size() > kMaxArgBytes; });
  if (program_args.size() > kMaxArgs || too_long) {
    return Reply::error(CommandError::invalid_input("too many or too long terminal arguments"));
  }
  if (entries.size() > kMaxEnv) return Reply::error(CommandError::invalid_input("too many environment variables"));

  TerminalOptions options;
  options.program = program;
  options.args = std::move(program_args);
  options.cwd = *cwd;
  options.title = spawn_title(title, program);
  options.env = std::move(entries);
  options.cols = cols;
  options.rows = rows;
  auto sink = channel_sink(channel);
  std::optional<TerminalSink> attached, observer;
  (observe ? observer : attached) = std::move(sink);
  auto info = terminal_session_create(state.terminals, state.last_session_id, std::move(options), std::move(attached),
                                      std::move(observer));
  if (!info) return Reply::error(info.error());
  audit_writer(state)("terminal.spawn", info->cwd, info->program);
  return Reply::success(write_terminal_info(*info));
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
  terminal_remove(state.terminals, id, audit_writer(state));
  return Reply::success();
}

Reply terminal_list_command(CommandContext& ctx) {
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
  auto info = terminal_attach(*ctx.state().terminals, id, channel_sink(channel));
  if (!info) return Reply::error(info.error());
  nlohmann::ordered_json out;
  out["meta"] = write_terminal_info(*info);
  out["replay"] = "";
  return Reply::success(std::move(out));
}

Reply terminal_detach_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  return reply(terminal_detach(*ctx.state().terminals, id));
}

Reply terminal_shells_command(CommandContext&) { return Reply::success(available_shells()); }

Reply terminal_default_shell_command(CommandContext&) {
  auto program = default_shell_program();
  return Reply::success(nlohmann::ordered_json::array({program, default_shell_args(program)}));
}

Reply env_var_command(CommandContext& ctx) {
  auto name = ctx.arg<std::string>("name");
  if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) {
    return Reply::success();
  }
  const char* value = std::getenv(name.c_str());
  if (!value) return Reply::success();
  std::string text(value);
  if (utf8_lossy(text) != text) return Reply::success();
  return Reply::success(text);
}

constexpr Binding kBindings[] = {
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

std::span<const Binding> terminal_commands() { return kBindings; }

}  // namespace zuvo::commands
