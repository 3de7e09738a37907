// Runs GTK code against a private Xvfb display, in a child process: GTK and WebKit may be set up
// once per process and keep caches for its whole life, which the leak checker would report; the
// child leaves with _exit, and only its exit code comes back.
#pragma once

#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// Inside the child a failed check prints its reason and ends the body with exit code 1.
#define CHILD_CHECK(condition, what)                          \
  do {                                                        \
    if (!(condition)) {                                       \
      std::fprintf(stderr, "child check failed: %s\n", what); \
      return 1;                                               \
    }                                                         \
  } while (0)

namespace zuvo::window::testing {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";

// An Xvfb server on a display number it picks itself; stopped when this goes.
class Xvfb {
 public:
  static std::unique_ptr<Xvfb> start() {
    if (::access(kXvfb, X_OK) != 0) return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    pid_t pid = ::fork();
    if (pid == 0) {
      // dup2 leaves the copy open across exec; fd 3 is where Xvfb writes its display number.
      if (fds[1] == 3) ::fcntl(3, F_SETFD, 0);
      else ::dup2(fds[1], 3);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(kXvfb, "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::unique_ptr<Xvfb> server(new Xvfb());
    server->pid_ = pid;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20'000) > 0) {
      char buffer[16];
      ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return nullptr;
    server->display_ = ":" + number.substr(0, number.find('\n'));
    return server;
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  Xvfb() = default;
  pid_t pid_ = -1;
  std::string display_;
};

// Runs `body` in a child process on `display` with GTK initialised; its result is the child's exit
// code (0 when it passed), or -1 when it did not end within `limit`.
inline int run_on_display(const std::string& display, const std::function<int()>& body,
                          std::chrono::seconds limit = std::chrono::seconds(120)) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    int code = gtk_init_check(nullptr, nullptr) ? body() : 90;
    std::fflush(nullptr);
    ::_exit(code);
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Runs the main loop until `done` or `limit`.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

}  // namespace zuvo::window::testing
