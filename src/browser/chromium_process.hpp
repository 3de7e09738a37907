// One headless Chromium process of a profile, reached only through the DevTools pipe (descriptors 3
// and 4 of the child); no debugging port is opened. It leads its own process group, and ending it
// kills the whole group.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/devtools_pipe.hpp"

namespace zuvo::browser {

inline constexpr std::string_view kNoChromiumText = "Chromium is not installed (the chromium package)";

struct ChromiumLaunch {
  std::filesystem::path program;    // empty: the system's chromium
  std::filesystem::path user_data;  // made with its parents, mode 0700
  bool no_sandbox = false;          // only where this program runs as root
};

// The browser's executable: Debian's real binary behind its wrapper script, else `chromium` on
// PATH; empty when there is none.
std::filesystem::path find_chromium();

// The command line, without argv[0].
std::vector<std::string> chromium_arguments(const ChromiumLaunch& launch);

class ChromiumProcess {
 public:
  static std::expected<std::unique_ptr<ChromiumProcess>, std::string> launch(const ChromiumLaunch& launch,
                                                                             DevToolsSinks sinks);
  // Kills the process group and reaps the leader on a thread of its own.
  ~ChromiumProcess();
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  pid_t pid() const { return pid_; }
  DevToolsPipe& pipe() { return *pipe_; }

 private:
  ChromiumProcess() = default;
  pid_t pid_ = -1;
  std::unique_ptr<DevToolsPipe> pipe_;
};

}  // namespace zuvo::browser
