#include "bridge/frame_pool.hpp"

namespace zuvo::bridge {

namespace {
// Enough for a burst in flight to a few pages; larger buffers are rare and go back to the system.
constexpr std::size_t kKeptBuffers = 16;
constexpr std::size_t kLargestKept = 256u << 10;
}  // namespace

std::string FramePool::take() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) return {};
  std::string buffer = std::move(free_.back());
  free_.pop_back();
  return buffer;
}

std::shared_ptr<const std::string> FramePool::share(std::string frame) {
  std::unique_ptr<std::string, Recycle> owned(std::make_unique<std::string>(std::move(frame)).release(),
                                              Recycle{weak_from_this()});
  return std::shared_ptr<const std::string>(std::move(owned));
}

void FramePool::Recycle::operator()(std::string* frame) const {
  std::unique_ptr<std::string> owned(frame);
  if (auto kept = pool.lock()) kept->give_back(std::move(*owned));
}

void FramePool::give_back(std::string buffer) {
  if (buffer.capacity() > kLargestKept) return;
  buffer.clear();
  std::lock_guard lock(mutex_);
  if (free_.size() < kKeptBuffers) free_.push_back(std::move(buffer));
}

}  // namespace zuvo::bridge
