/*
 * Finds a Chromium executable, starts it on a profile folder and ends it again.
 * ChromiumProcess::launch builds the command line, spawns the child with two extra pipes and hands
 * their ends to a DevToolsPipe, which carries the calls from then on. The object owns both child
 * and pipe; its destructor gives up the pipe first, then kills and reaps the child.
 */
#include "browser/chromium_process.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/named_thread.hpp"
#include "platform/spawn.hpp"

namespace zuvo::browser {

namespace fs = std::filesystem;

fs::path find_chromium() {
  for (const char* candidate : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    fs::path folder(std::string(rest.substr(0, colon)));
    // At the last entry the colon is npos, and npos + 1 wraps to 0, so without this case the same
    // text would be searched forever.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry, as in the middle of "/usr/bin::/opt", is skipped rather than read as the
    // current directory.
    if (folder.empty()) continue;
    for (const char* name : {"chromium", "chromium-browser"}) {
      auto file = folder / name;
      if (::access(file.c_str(), X_OK) == 0) return file;
    }
  }
  return {};
}

std::vector<std::string> chromium_arguments(const ChromiumLaunch& launch) {
  std::vector<std::string> args = {
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + launch.user_data.string(),
      // Quiet: nothing runs that the panes did not ask for.
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-breakpad",
      "--password-store=basic",
  };
  if (launch.no_sandbox) args.emplace_back("--no-sandbox");
  args.emplace_back("about:blank");
  return args;
}

std::expected<std::unique_ptr<ChromiumProcess>, std::string> ChromiumProcess::launch(const ChromiumLaunch& launch,
                                                                                      DevToolsSinks sinks) {
  fs::path program = launch.program.empty() ? find_chromium() : launch.program;
  if (program.empty()) return std::unexpected(std::string(kNoChromiumText));
  std::error_code error;
  fs::create_directories(launch.user_data, error);
  // A folder that already exists sets no error, so a profile can be used again on a later start.
  if (error) return std::unexpected("the browser's profile folder cannot be made: " + error.message());
  ::chmod(launch.user_data.c_str(), 0700);

  platform::PipedSpawnRequest request;
  request.program = program.filename().string();
  request.path = program.string();
  request.args = chromium_arguments(launch);
  request.env = platform::current_environment();
  request.pipe_stdin = false;
  request.pipe_stdout = false;
  request.pipe_stderr = false;
  request.extra_pipes = {true, false};  // 3: it reads our calls; 4: it writes answers and events
  auto child = platform::spawn_piped(request);
  if (!child) return std::unexpected("the browser could not be run: " + std::string(std::strerror(child.error())));
  std::unique_ptr<ChromiumProcess> process(new ChromiumProcess());
  // Stored before the pipe starts: if that fails, the early return destroys the object, whose
  // destructor needs the pid to end the child.
  process->pid_ = child->pid;
  process->pipe_ = DevToolsPipe::start(std::move(child->extra_fds[0]), std::move(child->extra_fds[1]), std::move(sinks));
  if (!process->pipe_) return std::unexpected(std::string("the browser's pipe could not be read"));
  return process;
}

ChromiumProcess::~ChromiumProcess() {
  pipe_.reset();
  if (pid_ <= 0) return;
  pid_t pid = pid_;
  platform::kill_session_tree(pid);
  // The thread gets its own copy of the pid, since this object may be gone while it waits. If no
  // thread starts, the child is reaped here, so it does not stay a zombie.
  auto reaped = platform::start_named_thread("zuvo-cdp-reap", [pid] { platform::reap_child(pid); });
  if (!reaped) platform::reap_child(pid);
}

}  // namespace zuvo::browser
