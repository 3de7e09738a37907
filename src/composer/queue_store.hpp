// The composer's message queues in the database: one row per message in `composer_messages`, the
// per-target pause switch in `composer_targets`. Every call takes the held connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::composer {

struct ComposerMessage {
  std::int64_t id = 0;
  std::string target;
  std::string text;
  std::string state;  // pending, delivering, sent, failed, cancelled
  bool interrupt = false;
  std::int64_t created_ms = 0;
  std::optional<std::int64_t> sent_ms;
  std::optional<std::uint32_t> session_id;
  std::optional<std::string> engine;
  std::uint32_t attempts = 0;
  std::optional<std::string> last_error;
  std::optional<std::int64_t> last_attempt_ms;
};

nlohmann::ordered_json to_json(const ComposerMessage& message);
nlohmann::ordered_json to_json(const std::vector<ComposerMessage>& messages);

inline constexpr std::int64_t kHistoryLimit = 50;

Result<ComposerMessage> message_by_id(db::Connection& db, std::int64_t id);
// The message, or Conflict unless it is pending.
Result<ComposerMessage> pending_message(db::Connection& db, std::int64_t id);
Result<std::vector<ComposerMessage>> pending_messages(db::Connection& db, const std::string& target);
Result<std::vector<ComposerMessage>> message_history(db::Connection& db, const std::string& target, std::int64_t limit);
Result<ComposerMessage> queue_message(db::Connection& db, const std::string& target, const std::string& text,
                                      bool interrupt);
Result<ComposerMessage> edit_message(db::Connection& db, std::int64_t id, const std::string& text);
Status move_message(db::Connection& db, std::int64_t id, std::uint64_t index);
Status cancel_message(db::Connection& db, std::int64_t id);
Result<bool> target_paused(db::Connection& db, const std::string& target);
Status set_target_paused(db::Connection& db, const std::string& target, bool paused);
// The claimed message, or none when it is no longer the pending head of its queue.
Result<std::optional<ComposerMessage>> claim_message(db::Connection& db, std::int64_t id, std::uint32_t session_id,
                                                     const std::optional<std::string>& engine);
Status release_message(db::Connection& db, std::int64_t id, const std::string& error);
Status mark_message_sent(db::Connection& db, std::int64_t id);
Status mark_message_failed(db::Connection& db, std::int64_t id, const std::string& error);
Result<ComposerMessage> record_sent_message(db::Connection& db, const std::string& target, const std::string& text,
                                            std::uint32_t session_id, const std::optional<std::string>& engine);
// Moves `from`'s pending messages behind `to`'s queue (order kept), and its pause when set.
Status move_queue(db::Connection& db, const std::string& from, const std::string& to);

}  // namespace zuvo::composer
