// How the back end reaches the pages: broadcast events and per-call channels. The bridge implements
// it; without a page listening, every send is a silent no-op.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo {

class EventHub {
 public:
  virtual ~EventHub() = default;
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  virtual void channel_send(std::uint32_t channel, const nlohmann::json& message) = 0;
  // Bulk data (terminal output, screencast frames) that may travel as a binary frame.
  virtual void channel_send_bytes(std::uint32_t channel, std::string_view bytes) = 0;
  // The back end holds the channel no more: the page gets the end marker after the last message.
  virtual void channel_end(std::uint32_t /*channel*/) {}
};

}  // namespace zuvo
