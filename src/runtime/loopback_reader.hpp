// Reading one request from a loopback connection: header lines within a byte budget, then a body
// of an announced length, through one buffer, each read bounded by the socket's receive time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::loopback {

// Sets the receive and send time-outs that bound each single read and write of `fd`.
bool set_io_timeouts(int fd, std::chrono::milliseconds read, std::chrono::milliseconds write);

class RequestReader {
 public:
  static constexpr std::size_t kBufferBytes = 8192;

  enum class HeadError {
    TooLarge,  // the connection ended before the empty line, or a line overran the budget
    Failed,    // a read error or time-out: close without an answer
  };

  explicit RequestReader(int fd) : fd_(fd) {}

  // The request line and the header lines, each decoded (invalid bytes replaced) and without white
  // space at its end, up to the first empty line, within `budget` bytes for the whole block.
  std::optional<std::vector<std::string>> read_head(std::size_t budget, HeadError& error);

  // Exactly `length` bytes; none when the connection ends early or a read fails.
  std::optional<std::string> read_body(std::uint64_t length);
  // Reads `length` bytes and drops them; the number read (less than `length` on a failure).
  std::uint64_t discard(std::uint64_t length);

 private:
  // More bytes into the buffer: false at the end of the connection or on an error.
  bool fill(bool& failed);
  std::size_t buffered() const { return end_ - begin_; }

  int fd_;
  char buffer_[kBufferBytes];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace zuvo::loopback
