/*
 * Hands out header lines and body bytes from one fixed buffer, whose unread part lies between
 * begin_ and end_, and receives more when that part is used up. read_head() must run before
 * read_body() or discard(): body bytes that arrived together with the head stay in the buffer and
 * are taken first.
 */
#include "runtime/loopback_reader.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/utf8.hpp"

namespace zuvo::loopback {

namespace {

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' ||
                           text.back() == '\v' || text.back() == '\f')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits whole seconds from the rest: 1500 ms becomes 1 s and 500000 µs. A timeout of 0 gives a
// zero timeval, which the socket options take as no time limit.
timeval timeval_of(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return tv;
}

}  // namespace

bool set_io_timeouts(int fd, std::chrono::milliseconds read, std::chrono::milliseconds write) {
  auto read_tv = timeval_of(read);
  auto write_tv = timeval_of(write);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_tv, sizeof read_tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write_tv, sizeof write_tv) == 0;
}

// Callers set `failed` to false first, as it is written here only on an error; false with `failed`
// unset means the peer ended the connection. There must be room before the receive, since one of
// zero length returns 0 and would look like that end.
bool RequestReader::fill(bool& failed) {
  if (begin_ == end_) begin_ = end_ = 0;
  if (end_ == kBufferBytes) {
    std::memmove(buffer_, buffer_ + begin_, buffered());
    end_ -= begin_;
    begin_ = 0;
  }
  while (true) {
    ssize_t got = ::recv(fd_, buffer_ + end_, kBufferBytes - end_, 0);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    failed = true;  // a time-out (EAGAIN) included
    return false;
  }
}

std::optional<std::vector<std::string>> RequestReader::read_head(std::size_t budget, HeadError& error) {
  std::vector<std::string> lines;
  std::size_t used = 0;
  std::string line;
  while (true) {
    // Scan what is buffered for the end of the line, within the budget left.
    auto left = budget - used - line.size();
    // The window stops at the budget, so `left` cannot fall below zero. With a budget of 10, "GET
    // x\r\n" uses 7 and "a\r\n" the last 3; the next window is empty and the head is TooLarge,
    // even if the empty line was about to follow.
    auto window = std::min(buffered(), left);
    auto* start = buffer_ + begin_;
    auto* feed = static_cast<char*>(std::memchr(start, '\n', window));
    if (feed) {
      auto take = static_cast<std::size_t>(feed - start) + 1;
      line.append(start, take);
      begin_ += take;
      used += line.size();
      auto text = repair_utf8(trim_end(line));
      line.clear();
      if (text.empty()) return lines;
      lines.push_back(std::move(text));
      continue;
    }
    // No line end yet: the piece is kept in `line`, so a line may span several receives.
    line.append(start, window);
    begin_ += window;
    if (used + line.size() >= budget) {
      error = HeadError::TooLarge;
      return std::nullopt;
    }
    bool failed = false;
    if (!fill(failed)) {
      error = failed ? HeadError::Failed : HeadError::TooLarge;
      return std::nullopt;
    }
  }
}

// Reserves the whole length before the bytes arrive, so `length` must already be capped, as
// body_length() does. A body cut short is dropped, not returned in part.
std::optional<std::string> RequestReader::read_body(std::uint64_t length) {
  std::string body;
  body.reserve(static_cast<std::size_t>(length));
  while (body.size() < length) {
    if (buffered() == 0) {
      bool failed = false;
      if (!fill(failed)) return std::nullopt;
    }
    auto take = std::min<std::uint64_t>(buffered(), length - body.size());
    body.append(buffer_ + begin_, static_cast<std::size_t>(take));
    begin_ += static_cast<std::size_t>(take);
  }
  return body;
}

std::uint64_t RequestReader::discard(std::uint64_t length) {
  std::uint64_t dropped = 0;
  while (dropped < length) {
    if (buffered() == 0) {
      bool failed = false;
      if (!fill(failed)) break;
    }
    auto take = std::min<std::uint64_t>(buffered(), length - dropped);
    begin_ += static_cast<std::size_t>(take);
    dropped += take;
  }
  return dropped;
}

}  // namespace zuvo::loopback
