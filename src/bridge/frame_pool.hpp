// Buffers of outgoing frames, kept once the last page has written them, so that a steady stream of
// large events or channel messages reuses warm memory: a fresh 64 KiB buffer for every frame costs
// more in page faults (its pages were handed back to the system when the last one was freed) than
// writing it does.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zuvo::bridge {

class FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  // An empty buffer, with the capacity of one that was given back when there is one.
  std::string take();
  // The frame as the pages share it; its buffer comes back here when the last page lets go.
  std::shared_ptr<const std::string> share(std::string frame);

 private:
  struct Recycle {
    std::weak_ptr<FramePool> pool;
    void operator()(std::string* frame) const;
  };
  void give_back(std::string buffer);

  std::mutex mutex_;
  std::vector<std::string> free_;
};

}  // namespace zuvo::bridge
