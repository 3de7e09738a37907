// How the forwarder cuts the reader's chunks into batches. Light output (a key's echo, an agent's
// few lines) goes out as soon as it arrives; under load the batch grows while output keeps coming,
// so a flood goes out in few large batches.
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>

#include "terminals/bounded_queue.hpp"

namespace zuvo::terminals {

using BatchClock = std::chrono::steady_clock;
using ChunkStatus = BoundedQueue<std::string>::Status;

inline constexpr std::chrono::milliseconds kBatchWindow{8};
// Under load, output that pauses this long counts as having stopped coming, and its batch goes out.
inline constexpr std::chrono::microseconds kBatchIdleGap{500};
inline constexpr std::size_t kBatchLimit = 65536;
// Less than this within one batch window counts as light output. A pty hands a large write over in
// reads of up to 4,095 bytes, the rest following within microseconds: were a whole read light, it
// would go out alone and the rest after it, two messages for every write of a busy program.
inline constexpr std::size_t kLightOutput = 2048;

// What went out lately, counted per batch window.
class OutputPace {
 public:
  // Whether `pending` bytes on top of what went out in the current window are still light output.
  bool light(BatchClock::time_point now, std::size_t pending) const;
  void sent(BatchClock::time_point now, std::size_t bytes);

 private:
  std::optional<BatchClock::time_point> window_start_;
  std::size_t bytes_ = 0;
};

// Where the chunks come from and the clock the deadlines are read on.
template <typename Source>
concept ChunkSource = requires(Source source, std::string& out, std::optional<BatchClock::time_point> deadline) {
  { source.receive(out, deadline) } -> std::same_as<ChunkStatus>;
  { source.now() } -> std::same_as<BatchClock::time_point>;
};

// Waits with a deadline nap (see BoundedQueue::collect): the reader's chunks of a flood then wake
// the forwarder once per idle gap, not once each, and a pause ends the batch one to two gaps after
// the last chunk.
struct QueueSource {
  BoundedQueue<std::string>& queue;
  ChunkStatus receive(std::string& out, std::optional<BatchClock::time_point> deadline) {
    return deadline ? queue.collect(out, *deadline) : queue.receive(out);
  }
  BatchClock::time_point now() const { return BatchClock::now(); }
};

struct Batch {
  std::string text;
  bool ended = false;  // the source closed after this batch
};

// The first chunk without limit and whatever is queued behind it; light output stops there. Under
// load, more chunks join while each follows within the idle gap, until the window's end or the
// size limit. Nothing when the source closed with no chunk left.
template <ChunkSource Source>
std::optional<Batch> gather_batch(Source& chunks, const OutputPace& pace) {
  Batch batch;
  if (chunks.receive(batch.text, std::nullopt) == ChunkStatus::Closed) return std::nullopt;
  const auto start = chunks.now();
  const auto window_end = start + kBatchWindow;
  bool waiting = false;
  std::string chunk;
  while (batch.text.size() < kBatchLimit) {
    // Once the output is no longer light, it stays batched until this batch goes out.
    waiting = waiting || !pace.light(start, batch.text.size());
    auto deadline = waiting ? std::min(window_end, chunks.now() + kBatchIdleGap) : start;
    auto status = chunks.receive(chunk, deadline);
    if (status == ChunkStatus::Timeout) break;
    if (status == ChunkStatus::Closed) {
      batch.ended = true;
      break;
    }
    batch.text.append(chunk);
  }
  return batch;
}

}  // namespace zuvo::terminals
