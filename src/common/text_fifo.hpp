// A first-in, first-out queue of texts stored back to back in large blocks: a push copies the
// text after the one before it, and a pop only moves a mark, so a queue that streams texts through
// a fixed window does no allocation per text and never reaches back into memory long out of the
// cache to free it. Blocks go once every text in them has gone; one is kept for reuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace zuvo {

class TextFifo {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  void push(std::string_view text);
  // Drops the oldest text; nothing when the queue is empty.
  void pop();
  void clear();
  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  // Calls `visit` with each text, oldest first; the views last until the next change.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    auto block = blocks_.begin();
    std::size_t at = block != blocks_.end() ? block->read : 0;
    for (auto length : lengths_) {
      // An empty text takes no bytes: only a text with some moves on past a block read to its end.
      if (length > 0 && at == block->used) {
        ++block;
        at = 0;
      }
      visit(std::string_view(block->bytes.get() + at, length));
      at += length;
    }
  }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;  // bytes written
    std::size_t read = 0;  // bytes of texts already popped
  };
  Block& room_for(std::size_t length);

  std::deque<Block> blocks_;  // oldest first; only the last one is written to
  std::deque<std::uint32_t> lengths_;
  Block spare_;  // an emptied block, kept for the next one needed
};

}  // namespace zuvo
