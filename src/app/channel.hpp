// A per-call channel that a command was handed as "__CHANNEL__:<id>": the handler sends its
// messages into it; the page numbers and orders them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/event_hub.hpp"

namespace zuvo {

class Channel {
 public:
  Channel() = default;
  Channel(std::shared_ptr<EventHub> hub, std::uint32_t id) : hub_(std::move(hub)), id_(id) {}

  std::uint32_t id() const { return id_; }
  void send(const nlohmann::json& message) const {
    if (hub_) hub_->channel_send(id_, message);
  }
  void send_bytes(std::string_view bytes) const {
    if (hub_) hub_->channel_send_bytes(id_, bytes);
  }

 private:
  std::shared_ptr<EventHub> hub_;
  std::uint32_t id_ = 0;
};

}  // namespace zuvo
