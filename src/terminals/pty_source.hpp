// The forwarder's chunks, read from the pty by the forwarder itself: a key's echo crosses no other
// thread on its way to the channel, and while a batch is being fed the pty's own buffer holds what
// comes next. Each chunk is whole UTF-8 (see Utf8Chunker).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "terminals/batch_gather.hpp"
#include "terminals/utf8_chunker.hpp"

namespace zuvo::terminals {

inline constexpr std::size_t kReadBuffer = 16384;

class PtySource {
 public:
  // `pty` is the non-blocking master; `stop` turns readable once the program has ended.
  PtySource(int pty, int stop);

  ChunkStatus receive(std::string& out, std::optional<BatchClock::time_point> deadline);
  BatchClock::time_point now() const { return BatchClock::now(); }

 private:
  enum class Read { Data, Empty, End };
  Read read_some();
  ChunkStatus end(std::string& out);

  int pty_;
  int stop_;
  std::unique_ptr<char[]> buffer_;
  std::size_t read_ = 0;  // bytes in `buffer_` from the last read
  Utf8Chunker chunker_;
  // Set once the program has ended: output is read until it pauses or the drain limit.
  std::optional<BatchClock::time_point> drain_until_;
  bool ended_ = false;
};

}  // namespace zuvo::terminals
