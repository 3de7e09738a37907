/*
 * Starts an agent with a changed environment and cuts its output into lines. The reader works on
 * any descriptor; given the child as well, it also watches for the process to end. Unfinished
 * lines are carried from one read to the next, always shorter than the cap.
 */
#include "agents/agent_process.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/unique_fd.hpp"

namespace zuvo::agents {

std::expected<platform::PipedChild, int> spawn_agent(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     const std::filesystem::path& cwd, const EnvChanges& env) {
  auto environment = platform::current_environment();
  for (const auto& [name, value] : env) {
    // The "=" must follow the name directly, so changing PATH leaves PATH_EXTRA alone. Erasing
    // before adding prevents duplicates, and when a name occurs twice in the changes the later one
    // wins.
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
                      const std::function<void(std::string_view)>& on_line,
                      const std::function<void()>& on_read) {
  platform::UniqueFd pidfd;
  // If no pidfd can be opened, the loop goes without the watch and simply blocks in read.
  if (child) pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, child->pid(), 0)));
  std::string chunk(buffer, '\0');
  std::string line;
  while (true) {
    if (pidfd) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {pidfd.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        // Any other poll error gives up the watch but not the output.
        pidfd.reset();
      } else if (fds[1].revents != 0) {
        // The agent has ended; the pipe keeps what it wrote, so nothing is lost by the kill.
        child->kill();
        // The pidfd of an ended process stays readable, so keeping it would make every later poll
        // return at once and repeat the kill.
        pidfd.reset();
      }
    }
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (on_read) on_read();
    std::string_view data(chunk.data(), static_cast<std::size_t>(got));
    // A line begun in an earlier read is finished in `line`; whole lines of this read go on as
    // views of the buffer, without a copy; a line left unfinished at its end is kept in `line`.
    if (!line.empty()) {
      // The carried line is shorter than the cap, so room is at least 1. With a cap of 10 and 7
      // bytes carried, reading "abcdef" plus a line feed takes "abc", hands on the full 10 bytes,
      // and leaves "def" and the feed as the next part.
      auto room = cap - line.size();
      auto head = data.substr(0, room);
      auto end = head.find('\n');
      auto take = end != std::string_view::npos ? end + 1 : head.size();
      line.append(head.substr(0, take));
      data.remove_prefix(take);
      // Reaching this continue means the whole read fitted into the room, so no data is dropped.
      if (end == std::string_view::npos && line.size() < cap) continue;
      on_line(line);
      line.clear();
    }
    while (!data.empty()) {
      auto limit = std::min(cap, data.size());
      const auto* end = static_cast<const char*>(std::memchr(data.data(), '\n', limit));
      // Less than a cap's worth without a line feed may still grow, so it waits for the next read.
      if (!end && data.size() < cap) {
        line.assign(data);
        break;
      }
      auto length = end ? static_cast<std::size_t>(end - data.data()) + 1 : cap;
      // The view points into the read buffer, which the next read overwrites, so the callback must
      // copy what it wants to keep.
      on_line(data.substr(0, length));
      data.remove_prefix(length);
    }
  }
  // Output that ends without a line feed, or is cut off by a read error, still delivers its last
  // piece.
  if (!line.empty()) on_line(line);
}

}  // namespace zuvo::agents
