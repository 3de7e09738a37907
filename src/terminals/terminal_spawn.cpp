#include "terminals/terminal_spawn.hpp"

#include <algorithm>
#include <cstdlib>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/program_lookup.hpp"
#include "terminals/session_create.hpp"

namespace zuvo::terminals {

namespace {

constexpr std::size_t kMaxArgs = 256;
constexpr std::size_t kMaxArgBytes = 32768;
constexpr std::size_t kMaxEnv = 512;
constexpr std::size_t kMaxTitleChars = 120;

bool valid_variable_name(const std::string& name) {
  return !name.empty() && name.find('=') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string spawn_title(const std::optional<std::string>& title, const std::string& program) {
  if (title && !is_blank(*title)) {
    auto chars = to_u32(*title);
    if (chars.size() > kMaxTitleChars) chars.resize(kMaxTitleChars);
    return to_utf8(chars);
  }
  auto name = std::filesystem::path(program).filename().string();
  return name.empty() ? program : repair_utf8(name);
}

}  // namespace

Result<TerminalInfo> terminal_spawn(const std::shared_ptr<TerminalRegistry>& registry,
                                    std::atomic<std::uint32_t>& last_id, SpawnRequest request, TerminalSink sink,
                                    const AuditWrite& audit) {
  std::erase_if(request.env, [](const auto& entry) { return !valid_variable_name(entry.first); });
  std::string program = request.shell && !is_blank(*request.shell) ? *request.shell : platform::default_shell_program();
  std::vector<std::string> program_args = request.args ? std::move(*request.args) : platform::default_shell_args(program);
  bool too_long = std::any_of(program_args.begin(), program_args.end(),
                              [](const std::string& arg) { return arg.size() > kMaxArgBytes; });
  if (program_args.size() > kMaxArgs || too_long) {
    return fail(CommandError::invalid_input("too many or too long terminal arguments"));
  }
  if (request.env.size() > kMaxEnv) return fail(CommandError::invalid_input("too many environment variables"));

  TerminalOptions options;
  options.program = program;
  options.args = std::move(program_args);
  options.cwd = std::move(request.cwd);
  options.title = spawn_title(request.title, program);
  options.env = std::move(request.env);
  options.cols = request.cols;
  options.rows = request.rows;
  std::optional<TerminalSink> attached, observer;
  (request.observe ? observer : attached) = std::move(sink);
  auto info = terminal_session_create(registry, last_id, std::move(options), std::move(attached), std::move(observer));
  if (!info) return fail(info.error());
  if (audit) audit("terminal.spawn", info->cwd, info->program);
  return info;
}

std::optional<std::string> environment_value(const std::string& name) {
  if (!valid_variable_name(name)) return std::nullopt;
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  std::string text(value);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace zuvo::terminals
