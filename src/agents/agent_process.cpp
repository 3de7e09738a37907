#include "agents/agent_process.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.hpp"

namespace zuvo::agents {

std::expected<platform::PipedChild, int> spawn_agent(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     const std::filesystem::path& cwd, const EnvChanges& env) {
  auto environment = platform::current_environment();
  for (const auto& [name, value] : env) {
    std::erase_if(environment, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    if (value) environment.push_back(name + "=" + *value);
  }
  return platform::spawn_piped(platform::PipedSpawnRequest{.program = program.string(),
                                                           .path = program.string(),
                                                           .args = args,
                                                           .cwd = cwd,
                                                           .env = std::move(environment)});
}

void read_agent_lines(int fd, std::size_t buffer, std::size_t cap, platform::OwnedChild* child,
                      const std::function<void(std::string_view)>& on_line) {
  platform::UniqueFd pidfd;
  if (child) pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, child->pid(), 0)));
  std::string chunk(buffer, '\0');
  std::string line;
  while (true) {
    if (pidfd) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {pidfd.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        pidfd.reset();
      } else if (fds[1].revents != 0) {
        // The agent has ended; the pipe keeps what it wrote, so nothing is lost by the kill.
        child->kill();
        pidfd.reset();
      }
    }
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view data(chunk.data(), static_cast<std::size_t>(got));
    while (!data.empty()) {
      auto room = cap - line.size();
      auto end = data.substr(0, room).find('\n');
      if (end != std::string_view::npos) {
        line.append(data.substr(0, end + 1));
        data.remove_prefix(end + 1);
      } else {
        auto take = std::min(room, data.size());
        line.append(data.substr(0, take));
        data.remove_prefix(take);
        if (line.size() < cap) break;
      }
      on_line(line);
      line.clear();
    }
  }
  if (!line.empty()) on_line(line);
}

}  // namespace zuvo::agents
