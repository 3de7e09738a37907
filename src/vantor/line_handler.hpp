// What a mission agent's session events mean to the engine: a turn's end with its reply, the
// conversation id, the process's end. Runs on the session's threads; touches only its own text and
// the inbox.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "agents/chat_event.hpp"
#include "vantor/engine_messages.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

class TurnLines {
 public:
  TurnLines(bool for_task, std::string id, std::shared_ptr<Inbox> inbox, std::uint64_t generation)
      : for_task_(for_task), id_(std::move(id)), inbox_(std::move(inbox)), generation_(generation) {}

  void on_event(const agents::ChatEvent& event);

 private:
  void on_message(const nlohmann::json& message);

  const bool for_task_;
  const std::string id_;
  const std::shared_ptr<Inbox> inbox_;
  const std::uint64_t generation_;
  std::mutex mutex_;
  std::string last_text_;  // the newest top-level assistant text of the turn
};

// The handler to start an agent with.
LineHandler line_handler_new(bool for_task, std::string id, std::shared_ptr<Inbox> inbox, std::uint64_t generation);

}  // namespace zuvo::vantor
