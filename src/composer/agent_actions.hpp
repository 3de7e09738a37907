// What the user does to a pane's agent at once, outside the queue: Esc to stop its work, and a
// message typed now when the agent is at its prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "composer/delivery.hpp"

namespace zuvo::composer {

// Esc into a working agent; the screen read before it.
Result<terminals::ScreenState> composer_interrupt(ComposerPanes& panes, db::Database& db,
                                                  terminals::TerminalRegistry& registry, const std::string& target);

struct SendOutcome {
  bool sent = false;
  std::optional<ComposerMessage> message;
  terminals::ScreenState screen;
};
nlohmann::ordered_json to_json(const SendOutcome& outcome);

// Types `text` now under the delivery lock, recorded in the pane's history; `force` types over a
// screen without a recognisable prompt.
Result<SendOutcome> deliver_now(DeliveryContext& ctx, const std::string& target, const std::string& text, bool force);

}  // namespace zuvo::composer
