/*
 * Starts a program on a new pty and registers it as a terminal session. The order is fixed: check
 * the texts, open the pty, build the child's environment, find the program, spawn it, then
 * register the session and start its threads. The environment comes before the lookup because a
 * bare program name is searched on the PATH the child will get. A failure up to the spawn returns
 * with no id drawn and nothing registered. A failure after it has to take the entry out again and
 * kill the program.
 */
#include "terminals/session_create.hpp"

#include <unistd.h>

#include <algorithm>

#include "common/utf8.hpp"
#include "platform/program_lookup.hpp"
#include "platform/pty.hpp"
#include "platform/spawn.hpp"
#include "terminals/process_tree.hpp"
#include "terminals/utf8_chunker.hpp"


namespace zuvo::terminals {

namespace {

// Drops all entries for `name` before adding the new one, so the list holds one entry per name set
// here; without a value the variable is only removed.
void set_variable(std::vector<std::string>& env, std::string_view name, const std::optional<std::string>& value) {
  auto same_name = [&](const std::string& entry) {
    // The size test keeps the index in range, and the "=" test keeps longer names apart: "TERM"
    // matches "TERM=xterm" but not "TERM_PROGRAM=x", which has "_" at index 4.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  env.erase(std::remove_if(env.begin(), env.end(), same_name), env.end());
  if (value) env.push_back(std::string(name) + "=" + *value);
}

std::string path_variable(const std::vector<std::string>& env) {
  for (const auto& entry : env) {
    if (entry.starts_with("PATH=")) return entry.substr(5);
  }
  // Used only when there is no PATH entry at all; an entry "PATH=" gives an empty text instead.
  return "/usr/local/bin:/usr/bin:/bin";
}

// A name with a "/" is a path, relative to the session's folder, and its start reports exactly
// what is wrong with it (missing, not executable); a bare name is looked up in the PATH the child
// will have.
std::optional<std::filesystem::path> program_path(const std::string& program, const std::filesystem::path& cwd,
                                                  const std::vector<std::string>& env) {
  // An absolute program replaces the folder when joined: with cwd "/work", "bin/run" gives
  // "/work/bin/run" but "/bin/sh" stays "/bin/sh".
  if (program.find('/') != std::string::npos) return cwd / program;
  return platform::find_program_on(program, path_variable(env));
}

// execve would cut such a text short without a word.
bool holds_nul(const TerminalOptions& options) {
  auto has = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  return has(options.program) || has(options.cwd.native()) ||
         std::any_of(options.args.begin(), options.args.end(), has) ||
         std::any_of(options.env.begin(), options.env.end(),
                     [&](const auto& entry) { return has(entry.first) || (entry.second && has(*entry.second)); });
}

}  // namespace

std::vector<std::string> terminal_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& entries) {
  std::vector<std::string> env = platform::current_environment();
  set_variable(env, "TERM", "xterm-256color");
  set_variable(env, "COLORTERM", "truecolor");
  set_variable(env, "TERM_PROGRAM", "zuvo-code");
  // Later entries win, so a caller can override or remove the variables set above: TERM with no
  // value leaves the child without a TERM.
  for (const auto& [name, value] : entries) set_variable(env, name, value);
  return env;
}

Result<TerminalInfo> terminal_session_create(const std::shared_ptr<TerminalRegistry>& registry,
                                             std::atomic<std::uint32_t>& last_id, TerminalOptions options,
                                             std::optional<TerminalSink> attached,
                                             std::optional<TerminalSink> observer) {
  if (holds_nul(options)) {
    return fail(CommandError::invalid_input(
        "a terminal's program, arguments, working folder and environment cannot contain NUL characters"));
  }
  // Sizes below 2 are raised, so 0 rows become 2. The raised values go to the pty and to `info`,
  // from which the session sizes its screen model, so the two agree.
  auto rows = std::max<std::uint16_t>(options.rows, 2);
  auto cols = std::max<std::uint16_t>(options.cols, 2);
  auto pty = platform::open_pty(rows, cols);
  if (!pty) return fail(CommandError::terminal("could not open pty: " + pty.error().message()));

  auto env = terminal_environment(options.env);
  // Last, so that no caller's entry can take the program's processes out of its job.
  auto marker = new_job_marker();
  // The marker text begins with the variable's name and a separator; both are cut off here because
  // set_variable() writes "NAME=" itself.
  set_variable(env, kJobMarkerName, marker.substr(kJobMarkerName.size() + 1));
  auto start_error = [&](const std::string& text) {
    return CommandError::terminal("could not start '" + options.program + "': " + text);
  };
  auto path = program_path(options.program, options.cwd, env);
  if (!path) return fail(start_error(std::error_code(ENOENT, std::generic_category()).message()));
  // The environment is moved into the request, so the program lookup that reads it has to come
  // first. The slave is only lent; `pty` still owns it.
  platform::SpawnRequest request{options.program, path->string(), options.args, options.cwd, std::move(env),
                                 pty->slave.get()};
  auto pid = platform::spawn_in_pty(request);
  if (!pid) return fail(start_error(pid.error()));
  // The child has its own copy of the slave. While this process kept one open, reading the master
  // would not report the end once the program is gone.
  pty->slave.reset();

  auto job = session_job_of(*pid, std::move(marker));
  std::uint32_t id = ++last_id;

  TerminalInfo info;
  info.id = id;
  info.title = options.title;
  info.program = options.program;
  info.args = options.args;
  // A folder name may hold bytes that are not UTF-8, which JSON text cannot carry. The spawn above
  // used the path as given.
  info.cwd = repair_utf8(options.cwd.string());
  info.agent = options.agent;
  info.agent_id = options.agent_id;
  info.profile_id = options.profile_id;
  info.conversation_id = options.conversation_id;
  info.worktree_id = options.worktree_id;
  info.hook_token = options.hook_token;
  info.pid = static_cast<std::uint32_t>(*pid);
  info.started_ms = static_cast<std::uint64_t>(now_ms());
  info.running = true;
  info.cols = cols;
  info.rows = rows;

  auto master = std::make_shared<PtyEndpoint>(std::move(pty->master));
  auto session = std::make_shared<TerminalSession>(info, std::move(attached), std::move(observer));
  {
    std::lock_guard lock(registry->lock);
    registry->sessions[id] = TerminalEntry{session, PtyHandles{master, *pid}, job};
  }
  auto started = start_session_threads(id, *pid, session, master, registry, std::move(options.exit_callback));
  if (!started) {
    // Without its threads nobody would ever reap the program: end it and take it out.
    std::optional<TerminalEntry> entry;
    {
      std::lock_guard lock(registry->lock);
      auto it = registry->sessions.find(id);
      // The entry may be gone already: the session could be found by its id, and so removed, from
      // the moment it was registered.
      if (it != registry->sessions.end()) {
        if (it->second.pty) kill_program(*it->second.pty);
        // Moved to a variable outside the locked block, so whatever the entry still owns is
        // destroyed after the registry lock is released.
        entry = std::move(it->second);
        registry->sessions.erase(it);
      }
    }
    return fail(started.error());
  }
  registry->listed();
  return info;
}

}  // namespace zuvo::terminals
