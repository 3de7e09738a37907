// An agent program started with piped standard streams: its start, its kill, its reaping and the
// reading of its output in lines.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/owned_child.hpp"
#include "platform/spawn.hpp"

namespace zuvo::agents {

// Environment changes in order: a value sets the variable, none removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// `program` with `args`, in `cwd`, with this program's environment changed by `env`; all three
// streams piped. The system's error number when it cannot be started.
std::expected<platform::PipedChild, int> spawn_agent(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     const std::filesystem::path& cwd, const EnvChanges& env);

inline constexpr std::size_t kOutputBuffer = 256 * 1024;
inline constexpr std::size_t kOutputLineCap = 32 * 1024 * 1024;
inline constexpr std::size_t kStderrBuffer = 8 * 1024;

// Reads `fd` to its end through a buffer of `buffer` bytes and hands on each line, line feed
// included; a line longer than `cap` bytes comes in parts of that size. A read error counts as
// the end. With `child`: once the agent has ended, what it left running in its session is killed,
// so that a helper holding the output open cannot keep the end from coming. `on_read`, when given,
// runs after each read that got bytes, before that read's lines go on.
void read_agent_lines(int fd, std::size_t buffer, std::size_t cap, platform::OwnedChild* child,
                      const std::function<void(std::string_view)>& on_line,
                      const std::function<void()>& on_read = nullptr);

}  // namespace zuvo::agents
