#include "agents/jsonl_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/utf8.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::agents {

namespace {

constexpr std::size_t kReadBuffer = 8192;

CommandError io_errno(int error) { return CommandError::io(std::error_code(error, std::generic_category())); }

}  // namespace

Result<bool> read_jsonl_tail(const std::filesystem::path& file, const std::function<void(std::string_view)>& on_line) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return false;
    return fail(io_errno(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(io_errno(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  bool skip_first = false;
  if (size > kConversationTail) {
    if (::lseek(fd.get(), static_cast<off_t>(size - kConversationTail), SEEK_SET) < 0) return fail(io_errno(errno));
    skip_first = true;
  }
  std::uint64_t left = kConversationTail;
  std::string line;
  char buffer[kReadBuffer];
  auto finish_line = [&]() -> Status {
    if (std::exchange(skip_first, false)) return {};
    std::string_view text(line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!is_valid_utf8(text)) {
      return fail(CommandError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                   "stream did not contain valid UTF-8"));
    }
    on_line(text);
    return {};
  };
  while (left > 0) {
    ssize_t got = ::read(fd.get(), buffer, std::min<std::uint64_t>(sizeof buffer, left));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(io_errno(errno));
    }
    if (got == 0) break;
    left -= static_cast<std::uint64_t>(got);
    std::string_view data(buffer, static_cast<std::size_t>(got));
    for (auto end = data.find('\n'); end != std::string_view::npos; end = data.find('\n')) {
      line.append(data.substr(0, end));
      data.remove_prefix(end + 1);
      if (auto done = finish_line(); !done) return fail(done.error());
      line.clear();
    }
    line.append(data);
  }
  return true;
}

}  // namespace zuvo::agents
