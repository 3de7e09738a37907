// A child's output as log lines: split at LF, a CR before it dropped, bytes that are not UTF-8
// repaired (the pipe is read on, since closing it would kill the child's next write), and each
// line cut at a character boundary (2,000 bytes for a language server's standard error). No more
// of a line is kept than the cut can show.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zuvo::lsp {

inline constexpr std::size_t kLogLineBytes = 2000;

class StderrLines {
 public:
  using Emit = std::function<void(std::string)>;
  explicit StderrLines(Emit emit, std::size_t max_bytes = kLogLineBytes)
      : emit_(std::move(emit)), max_bytes_(max_bytes), keep_raw_(max_bytes + 4) {}
  void feed(std::string_view data);
  // The last line, when the stream ended without its LF.
  void finish();

 private:
  void emit_line();

  Emit emit_;
  std::size_t max_bytes_;
  // Enough raw bytes to finish a character that begins just before the cut.
  std::size_t keep_raw_;
  std::string line_;
  bool pending_ = false;
};

// The longest prefix of valid UTF-8 `text` of at most `max_bytes` that ends between characters.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace zuvo::lsp
