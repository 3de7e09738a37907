#include "common/text_fifo.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zuvo {

TextFifo::Block& TextFifo::room_for(std::size_t length) {
  if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= length) return blocks_.back();
  Block block;
  if (spare_.capacity >= length) {
    block = std::exchange(spare_, Block{});
    block.used = block.read = 0;
  } else {
    // A text longer than a block gets a block of its own size.
    block.capacity = std::max(kBlockBytes, length);
    block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
  }
  blocks_.push_back(std::move(block));
  return blocks_.back();
}

void TextFifo::push(std::string_view text) {
  auto& block = room_for(text.size());
  // An empty text still counts, though it takes no bytes.
  if (!text.empty()) std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
  block.used += text.size();
  lengths_.push_back(static_cast<std::uint32_t>(text.size()));
}

void TextFifo::pop() {
  if (lengths_.empty()) return;
  auto length = lengths_.front();
  // Texts are read in the order they were written, so the oldest text begins where the front
  // block's read mark stands, or at the start of the next block when that one is read to its end.
  if (length > 0 && blocks_.front().read == blocks_.front().used) {
    auto done = std::move(blocks_.front());
    blocks_.pop_front();
    if (done.capacity == kBlockBytes) spare_ = std::move(done);
  }
  blocks_.front().read += length;
  lengths_.pop_front();
  if (lengths_.empty()) clear();
}

void TextFifo::clear() {
  lengths_.clear();
  for (auto& block : blocks_) {
    if (block.capacity == kBlockBytes && !spare_.bytes) spare_ = std::move(block);
  }
  blocks_.clear();
}

}  // namespace zuvo
