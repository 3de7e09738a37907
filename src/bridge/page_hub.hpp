// The bridge's EventHub: numbers every channel's messages, routes them to the page that claimed
// the channel (keeping them until a page does, within a bound) and hands broadcast events to the
// pages that listen. Sending never blocks and never fails: a page that cannot keep up is dropped by
// its own socket, not waited for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bridge/frame_pool.hpp"
#include "runtime/event_hub.hpp"

namespace zuvo::bridge {

struct OutFrame {
  std::shared_ptr<const std::string> data;
  bool binary = false;
};

// One page's socket as the hub sees it. `deliver` must not block; it is called with the hub's lock
// held, so it must not call back into the hub.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void deliver(OutFrame frame) = 0;
};

using PageId = std::uint64_t;

class PageHub final : public EventHub {
 public:
  // Bytes kept for channels that no page has claimed yet, over all of them.
  explicit PageHub(std::size_t unclaimed_limit = 16u << 20) : unclaimed_limit_(unclaimed_limit) {}

  PageId add_page(std::weak_ptr<PageSink> sink);
  // The page's channels are dropped: their later messages go nowhere.
  void remove_page(PageId page);
  void listen(PageId page, const std::string& event);
  void unlisten(PageId page, const std::string& event);
  void claim(PageId page, std::uint32_t channel);
  void release(PageId page, std::uint32_t channel);
  // Whether any page listens for `event` now.
  bool listening(std::string_view event);

  void emit(std::string_view event, const nlohmann::json& payload) override;
  // Same, with the payload already as JSON text.
  void emit_text(std::string_view event, std::string_view payload_json);
  void channel_send(std::uint32_t channel, const nlohmann::json& message) override;
  void channel_send_bytes(std::uint32_t channel, std::string_view bytes) override;
  void channel_end(std::uint32_t channel) override;

 private:
  struct Page {
    std::weak_ptr<PageSink> sink;
    std::set<std::string, std::less<>> events;
  };
  struct ChannelRoute {
    std::uint64_t next_index = 0;
    std::optional<PageId> owner;
    bool dropped = false;  // its page went away, or its backlog overflowed
    bool ended = false;
    std::uint64_t created = 0;  // order of creation, to evict the oldest backlog first
    std::vector<OutFrame> backlog;
    std::size_t backlog_bytes = 0;
  };

  void deliver_event(std::string_view event, const std::shared_ptr<const std::string>& frame);
  template <typename MakeFrame>
  void send_locked(std::uint32_t channel, MakeFrame make, bool binary);
  void route_locked(std::uint32_t channel, ChannelRoute& route, OutFrame frame);
  void deliver_locked(PageId page, OutFrame frame);
  void evict_backlogs_locked();

  const std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();
  std::mutex mutex_;
  const std::size_t unclaimed_limit_;
  PageId last_page_ = 0;
  std::uint64_t channels_created_ = 0;
  std::size_t unclaimed_bytes_ = 0;
  std::map<PageId, Page> pages_;
  std::unordered_map<std::uint32_t, ChannelRoute> channels_;
};

}  // namespace zuvo::bridge
