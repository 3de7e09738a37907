// A per-call channel that a command was handed as "__CHANNEL__:<id>": the handler sends its
// messages into it; the page numbers and orders them. Copies share one link; when the last copy
// goes, the page is told that the channel has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/event_hub.hpp"

namespace zuvo {

class Channel {
 public:
  Channel() = default;
  Channel(std::shared_ptr<EventHub> hub, std::uint32_t id)
      : link_(hub ? std::make_shared<const Link>(std::move(hub), id) : nullptr), id_(id) {}

  std::uint32_t id() const { return id_; }
  void send(const nlohmann::json& message) const {
    if (link_) link_->hub->channel_send(id_, message);
  }
  void send_bytes(std::string_view bytes) const {
    if (link_) link_->hub->channel_send_bytes(id_, bytes);
  }

 private:
  struct Link {
    Link(std::shared_ptr<EventHub> hub, std::uint32_t id) : hub(std::move(hub)), id(id) {}
    ~Link() { hub->channel_end(id); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    std::shared_ptr<EventHub> hub;
    std::uint32_t id;
  };
  std::shared_ptr<const Link> link_;
  std::uint32_t id_ = 0;
};

}  // namespace zuvo
