// A language server's standard error as log lines: split at LF, a CR before it dropped, bytes that
// are not UTF-8 repaired (the pipe is read on, since closing it would kill the server's next
// write), and each line cut to 2,000 bytes at a character boundary. No more of a line is kept
// than the cut can show.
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
  explicit StderrLines(Emit emit) : emit_(std::move(emit)) {}
  void feed(std::string_view data);
  // The last line, when the stream ended without its LF.
  void finish();

 private:
  void emit_line();

  Emit emit_;
  std::string line_;
  bool pending_ = false;
};

// The longest prefix of valid UTF-8 `text` of at most `max_bytes` that ends between characters.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace zuvo::lsp
