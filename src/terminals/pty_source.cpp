#include "terminals/pty_source.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zuvo::terminals {

namespace {

// After the program ended: what it wrote last may still be on its way through the pty layer, and
// a background process may keep the pty open, so read while output keeps coming, within bounds.
constexpr std::chrono::milliseconds kDrainQuiet{50};
constexpr std::chrono::milliseconds kDrainLimit{500};

timespec to_timespec(BatchClock::duration wait) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, BatchClock::duration::zero())).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

PtySource::PtySource(int pty, int stop) : pty_(pty), stop_(stop), buffer_(std::make_unique<char[]>(kReadBuffer)) {}

PtySource::Read PtySource::read_some() {
  for (;;) {
    ssize_t got = ::read(pty_, buffer_.get(), kReadBuffer);
    if (got > 0) {
      read_ = static_cast<std::size_t>(got);
      return Read::Data;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return Read::Empty;
    return Read::End;  // EIO once no process holds the slave, or any other error
  }
}

ChunkStatus PtySource::end(std::string& out) {
  if (ended_) return ChunkStatus::Closed;
  ended_ = true;
  out = chunker_.finish();
  return out.empty() ? ChunkStatus::Closed : ChunkStatus::Item;
}

ChunkStatus PtySource::receive(std::string& out, std::optional<BatchClock::time_point> deadline) {
  if (ended_) return ChunkStatus::Closed;
  for (;;) {
    const auto now = BatchClock::now();
    // Draining, a pause of kDrainQuiet ends the output, unless the caller's deadline comes first.
    std::optional<BatchClock::time_point> until = deadline;
    bool pause_ends = false;
    if (drain_until_) {
      if (now >= *drain_until_) return end(out);
      auto quiet_end = std::min(now + kDrainQuiet, *drain_until_);
      pause_ends = !deadline || quiet_end <= *deadline;
      if (pause_ends) until = quiet_end;
    }
    pollfd fds[2] = {{pty_, POLLIN, 0}, {stop_, POLLIN, 0}};
    timespec wait{};
    if (until) wait = to_timespec(*until - now);
    int ready = ::ppoll(fds, drain_until_ ? 1 : 2, until ? &wait : nullptr, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return end(out);
    if (ready == 0) {
      if (pause_ends) return end(out);
      return ChunkStatus::Timeout;
    }
    if (!drain_until_ && (fds[1].revents & POLLIN)) drain_until_ = BatchClock::now() + kDrainLimit;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto result = read_some();
    if (result == Read::End) return end(out);
    if (result == Read::Empty) {
      if (fds[0].revents & POLLHUP) return end(out);
      continue;
    }
    out = chunker_.push(std::string_view(buffer_.get(), read_));
    if (!out.empty()) return ChunkStatus::Item;
  }
}

}  // namespace zuvo::terminals
