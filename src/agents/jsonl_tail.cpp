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

constexpr std::size_t kReadBuffer = 64 * 1024;

CommandError io_errno(int error) { return CommandError::io(std::error_code(error, std::generic_category())); }

CommandError not_utf8() {
  return CommandError::io(std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8");
}

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Reads exactly `size` bytes at `offset` (fewer only at the end of the file).
Result<std::size_t> read_at(int fd, char* into, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(io_errno(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The complete lines of the tail: from `begin` (the first byte after the cut line, when cut) to
// `end` (the byte after the last line feed).
struct LineSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Reads the tail front to back once, checking that every complete line is UTF-8, and finds where
// its complete lines begin and end.
Result<LineSpan> check_tail(int fd, std::uint64_t start, std::uint64_t length, bool skip_first) {
  LineSpan span{start, start};
  std::string line;
  std::string buffer(kReadBuffer, '\0');
  std::uint64_t offset = start;
  while (offset < start + length) {
    auto got = read_at(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), start + length - offset), offset);
    if (!got) return fail(got.error());
    if (*got == 0) break;
    std::string_view data(buffer.data(), *got);
    std::uint64_t data_offset = offset;
    offset += *got;
    for (auto lf = data.find('\n'); lf != std::string_view::npos; lf = data.find('\n')) {
      line.append(data.substr(0, lf));
      const std::uint64_t after = data_offset + lf + 1;
      data.remove_prefix(lf + 1);
      data_offset = after;
      if (std::exchange(skip_first, false)) {
        span.begin = after;
      } else if (!is_valid_utf8(without_carriage_return(line))) {
        return fail(not_utf8());
      }
      span.end = after;
      line.clear();
    }
    line.append(data);
  }
  if (span.end < span.begin) span.end = span.begin;
  return span;
}

}  // namespace

Result<bool> read_jsonl_tail(const std::filesystem::path& file, const std::function<bool(std::string_view)>& on_line) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return false;
    return fail(io_errno(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(io_errno(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const bool cut = size > kConversationTail;
  const std::uint64_t start = cut ? size - kConversationTail : 0;
  auto span = check_tail(fd.get(), start, kConversationTail, cut);
  if (!span) return fail(span.error());

  // Back to front: each line runs from after the line feed before it to its own line feed.
  std::string buffer(kReadBuffer, '\0');
  std::string long_line;
  std::uint64_t line_end = span->end;  // one past the line feed of the line being looked for
  std::uint64_t chunk_start = line_end;
  std::size_t chunk_size = 0;
  while (line_end > span->begin) {
    // The line ends at line_end - 1 (its line feed); its start is after the previous line feed.
    std::uint64_t scan = line_end - 1;
    std::uint64_t line_start = span->begin;
    bool found = false;
    while (!found && scan > span->begin) {
      if (scan <= chunk_start) {
        const std::uint64_t from = scan > span->begin + kReadBuffer ? scan - kReadBuffer : span->begin;
        auto got = read_at(fd.get(), buffer.data(), scan - from, from);
        if (!got) return fail(got.error());
        if (*got != scan - from) return fail(io_errno(EIO));
        chunk_start = from;
        chunk_size = *got;
      }
      std::string_view chunk(buffer.data(), static_cast<std::size_t>(scan - chunk_start));
      auto lf = chunk.rfind('\n');
      if (lf != std::string_view::npos) {
        line_start = chunk_start + lf + 1;
        found = true;
      } else {
        scan = chunk_start;
      }
    }
    const std::uint64_t length = line_end - 1 - line_start;
    std::string_view line;
    if (line_start >= chunk_start && line_end - 1 <= chunk_start + chunk_size) {
      line = std::string_view(buffer.data() + (line_start - chunk_start), static_cast<std::size_t>(length));
    } else {
      long_line.resize(static_cast<std::size_t>(length));
      auto got = read_at(fd.get(), long_line.data(), long_line.size(), line_start);
      if (!got) return fail(got.error());
      if (*got != long_line.size()) return fail(io_errno(EIO));
      line = long_line;
    }
    if (!on_line(without_carriage_return(line))) break;
    line_end = line_start;
  }
  return true;
}

}  // namespace zuvo::agents
