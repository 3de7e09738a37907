/*
 * Keeps the queues in SQL, with each message's state deciding what may happen to it. A queued
 * message starts as pending, claim_message turns the head of its queue into delivering, and from
 * there it is marked sent or failed, or released back to pending; only a pending one can be
 * edited, moved or cancelled. Each state change repeats the expected state in its WHERE clause, so
 * a message that has moved on is left alone. Order within a target is position, then id, and
 * positions count only among the pending messages.
 */
#include "composer/queue_store.hpp"

#include <algorithm>

#include "db/durable_writes.hpp"

namespace zuvo::composer {

namespace {

// read_row takes these columns by index, so a column added, dropped or moved here must change
// there too.
constexpr std::string_view kColumns =
    "id, target, text, state, interrupt, created_ms, sent_ms, session_id, engine, attempts, last_error, "
    "last_attempt_ms";

// The column list has no space at either end, so `head` must end with one and a `tail` that goes
// on must begin with one.
std::string with_columns(std::string_view head, std::string_view tail) {
  return std::string(head) + std::string(kColumns) + std::string(tail);
}

// The statement must stand on a row selected through with_columns. The values are copied into the
// message, so it outlives the next step.
ComposerMessage read_row(const db::Statement& row) {
  ComposerMessage m;
  m.id = row.column_int(0);
  m.target = row.column_text(1);
  m.text = row.column_text(2);
  m.state = row.column_text(3);
  m.interrupt = row.column_int(4) != 0;
  m.created_ms = row.column_int(5);
  m.sent_ms = row.column_optional_int(6);
  // The database hands integers back as 64 bits; the ids stored here were widened from 32 bits, so
  // narrowing loses nothing.
  if (auto session = row.column_optional_int(7)) m.session_id = static_cast<std::uint32_t>(*session);
  m.engine = row.column_optional_text(8);
  m.attempts = static_cast<std::uint32_t>(row.column_int(9));
  m.last_error = row.column_optional_text(10);
  m.last_attempt_ms = row.column_optional_int(11);
  return m;
}

// Steps until the statement has no more rows. No match gives an empty vector, while an error
// midway drops the rows already read.
Result<std::vector<ComposerMessage>> read_all(db::Statement& statement) {
  std::vector<ComposerMessage> out;
  while (true) {
    auto more = statement.step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return out;
    out.push_back(read_row(statement));
  }
}

// A mark on a delivering message: one row changed, or the reason none did.
Status checked_mark(db::Connection& db, db::Statement& statement, std::int64_t id) {
  if (auto ran = statement.run(); !ran) return ran;
  // The count belongs to the last finished write on this connection, so nothing else may write
  // between the run and this check.
  if (db.changes() == 1) return {};
  auto message = message_by_id(db, id);
  if (!message) return fail(std::move(message.error()));
  // Marking message 12 a second time, when it is already sent, gives "message 12 is sent, not
  // being delivered"; an unknown id has already failed as not found above.
  return fail(CommandError::conflict("message " + std::to_string(id) + " is " + message->state + ", not being delivered"));
}

// An absent value becomes null rather than a missing key, so each message carries the same keys.
template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const ComposerMessage& m) {
  // ordered_json keeps the keys in the order they are assigned here.
  nlohmann::ordered_json out;
  out["id"] = m.id;
  out["target"] = m.target;
  out["text"] = m.text;
  out["state"] = m.state;
  out["interrupt"] = m.interrupt;
  out["createdMs"] = m.created_ms;
  out["sentMs"] = optional_json(m.sent_ms);
  out["sessionId"] = optional_json(m.session_id);
  out["engine"] = optional_json(m.engine);
  out["attempts"] = m.attempts;
  out["lastError"] = optional_json(m.last_error);
  out["lastAttemptMs"] = optional_json(m.last_attempt_ms);
  return out;
}

nlohmann::ordered_json to_json(const std::vector<ComposerMessage>& messages) {
  // Made as an array from the start: an empty list then prints as [] and not as null.
  auto out = nlohmann::ordered_json::array();
  for (const auto& m : messages) out.push_back(to_json(m));
  return out;
}

Result<ComposerMessage> message_by_id(db::Connection& db, std::int64_t id) {
  auto statement = db.prepare(with_columns("SELECT ", " FROM composer_messages WHERE id = ?1"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(CommandError::not_found("queued message " + std::to_string(id)));
  return read_row(*statement);
}

// Tells an unknown id (not found) from a message past pending (conflict). The callers' own updates
// could not tell the two apart, as both simply change no row.
Result<ComposerMessage> pending_message(db::Connection& db, std::int64_t id) {
  auto message = message_by_id(db, id);
  if (!message) return message;
  if (message->state != "pending") {
    return fail(CommandError::conflict("message " + std::to_string(id) + " is already " + message->state));
  }
  return message;
}

// claim_message picks the head by the same order, so the first message returned here is the one
// that can be claimed. The id settles equal positions, older first.
Result<std::vector<ComposerMessage>> pending_messages(db::Connection& db, const std::string& target) {
  auto statement = db.prepare(
      with_columns("SELECT ", " FROM composer_messages WHERE target = ?1 AND state = 'pending' ORDER BY position, id"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, target);
  return read_all(*statement);
}

// Includes messages still being delivered, not just finished ones. The latest change comes first,
// so an old message that was just cancelled stands above one sent earlier.
Result<std::vector<ComposerMessage>> message_history(db::Connection& db, const std::string& target,
                                                     std::int64_t limit) {
  auto statement = db.prepare(with_columns("SELECT ",
                                           " FROM composer_messages WHERE target = ?1 AND state != 'pending' "
                                           "ORDER BY updated_ms DESC, id DESC LIMIT ?2"));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, target).bind(2, limit);
  return read_all(*statement);
}

Result<ComposerMessage> queue_message(db::Connection& db, const std::string& target, const std::string& text,
                                      bool interrupt) {
  // Only pending rows count: positions 1, 2 and 5 give 6, and an empty queue gives 1, since MAX
  // over no rows is NULL and COALESCE turns it into 0.
  auto position = db.prepare(
      "SELECT COALESCE(MAX(position), 0) + 1 FROM composer_messages WHERE target = ?1 AND state = 'pending'");
  if (!position) return fail(std::move(position.error()));
  position->bind(1, target);
  auto row = position->step();
  if (!row) return fail(std::move(row.error()));
  auto next = position->column_int(0);
  // What the user wrote waits here, maybe for long: a power cut must not take it back.
  db::DurableWrites durable(db);
  auto insert = db.prepare(
      "INSERT INTO composer_messages (target, text, position, state, interrupt, created_ms, updated_ms) "
      "VALUES (?1, ?2, ?3, 'pending', ?4, ?5, ?5)");
  if (!insert) return fail(std::move(insert.error()));
  insert->bind(1, target).bind(2, text).bind(3, next).bind(4, interrupt ? 1 : 0).bind(5, now_ms());
  if (auto ran = insert->run(); !ran) return fail(std::move(ran.error()));
  // Read back by its new rowid, before another insert on this connection can replace that, so the
  // caller gets the row as stored.
  return message_by_id(db, db.last_insert_rowid());
}

// Replaces the text only; the message keeps its place in the queue and its attempt count.
Result<ComposerMessage> edit_message(db::Connection& db, std::int64_t id, const std::string& text) {
  if (auto pending = pending_message(db, id); !pending) return pending;
  db::DurableWrites durable(db);
  auto update = db.prepare("UPDATE composer_messages SET text = ?2, updated_ms = ?3 WHERE id = ?1 AND state = 'pending'");
  if (!update) return fail(std::move(update.error()));
  if (auto ran = update->bind(1, id).bind(2, text).bind(3, now_ms()).run(); !ran) return fail(std::move(ran.error()));
  return message_by_id(db, id);
}

// `index` counts from 0 in the queue without the moved message. With 7, 8, 9 queued, moving 9 to
// index 0 gives 9, 7, 8 with positions 1, 2, 3.
Status move_message(db::Connection& db, std::int64_t id, std::uint64_t index) {
  auto moved = pending_message(db, id);
  if (!moved) return fail(std::move(moved.error()));
  auto queue = pending_messages(db, moved->target);
  if (!queue) return fail(std::move(queue.error()));
  std::vector<std::int64_t> order;
  for (const auto& m : *queue) {
    if (m.id != id) order.push_back(m.id);
  }
  // An index past the end means last: with two other messages, index 10 becomes 2. The minimum is
  // taken in 64 bits, before the cast to size_t.
  auto at = static_cast<std::size_t>(std::min<std::uint64_t>(index, order.size()));
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), id);
  // The whole queue is renumbered from 1, which also closes gaps left by messages that have gone.
  // In one transaction, so a failure halfway does not leave old and new positions mixed.
  return db::in_transaction(db, [&]() -> Status {
    auto update = db.prepare("UPDATE composer_messages SET position = ?2 WHERE id = ?1");
    if (!update) return fail(std::move(update.error()));
    std::int64_t position = 1;
    for (auto each : order) {
      if (auto ran = update->bind(1, each).bind(2, position++).run(); !ran) return ran;
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // next round needs this.
      if (auto reset = update->reset(); !reset) return reset;
    }
    return {};
  });
}

// The row is kept as cancelled, so it leaves the queue but still shows in message_history.
Status cancel_message(db::Connection& db, std::int64_t id) {
  if (auto pending = pending_message(db, id); !pending) return fail(std::move(pending.error()));
  // A cancel taken back would have the message typed after all.
  db::DurableWrites durable(db);
  auto update =
      db.prepare("UPDATE composer_messages SET state = 'cancelled', updated_ms = ?2 WHERE id = ?1 AND state = 'pending'");
  if (!update) return fail(std::move(update.error()));
  return update->bind(1, id).bind(2, now_ms()).run();
}

Result<bool> target_paused(db::Connection& db, const std::string& target) {
  auto statement = db.prepare("SELECT paused FROM composer_targets WHERE target = ?1");
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, target);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  // A target without a row was never paused and counts as running; the column is read only when
  // there is a row.
  return *row && statement->column_int(0) != 0;
}

// The first call for a target inserts its row and later ones overwrite it, so pausing twice is
// harmless. The upsert relies on `target` being unique in the table.
Status set_target_paused(db::Connection& db, const std::string& target, bool paused) {
  auto upsert = db.prepare(
      "INSERT INTO composer_targets (target, paused, updated_ms) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(target) DO UPDATE SET paused = excluded.paused, updated_ms = excluded.updated_ms");
  if (!upsert) return fail(std::move(upsert.error()));
  return upsert->bind(1, target).bind(2, paused ? 1 : 0).bind(3, now_ms()).run();
}

// Check and claim are one statement, so a message cannot be claimed twice. With 4 and 5 pending in
// that order, claiming 5 gives none until 4 has left the queue. Pause is not looked at here. The
// returned row already has the raised attempt count.
Result<std::optional<ComposerMessage>> claim_message(db::Connection& db, std::int64_t id, std::uint32_t session_id,
                                                     const std::optional<std::string>& engine) {
  auto statement = db.prepare(with_columns(
      "UPDATE composer_messages "
      "SET state = 'delivering', attempts = attempts + 1, last_attempt_ms = ?2, updated_ms = ?2, session_id = ?3, "
      "engine = ?4 "
      "WHERE id = ?1 AND state = 'pending' "
      "AND id = (SELECT h.id FROM composer_messages h "
      "WHERE h.target = composer_messages.target AND h.state = 'pending' "
      "ORDER BY h.position, h.id LIMIT 1) "
      "RETURNING ",
      ""));
  if (!statement) return fail(std::move(statement.error()));
  statement->bind(1, id).bind(2, now_ms()).bind(3, static_cast<std::int64_t>(session_id)).bind(4, engine);
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<ComposerMessage>();
  // Copied before the next step, which ends the row these columns belong to.
  auto claimed = read_row(*statement);
  // Runs the statement to its end: outside a transaction, SQLite commits the update only when the
  // statement finishes.
  if (auto rest = statement->step(); !rest) return fail(std::move(rest.error()));
  return std::optional(std::move(claimed));
}

// Puts a delivering message back in its old place, since its position was never changed, and keeps
// the error and the attempt count. The session and engine are cleared because the next claim sets
// them anew. A message in another state is left alone, and the call still succeeds.
Status release_message(db::Connection& db, std::int64_t id, const std::string& error) {
  auto update = db.prepare(
      "UPDATE composer_messages SET state = 'pending', last_error = ?2, updated_ms = ?3, sent_ms = NULL, "
      "session_id = NULL, engine = NULL WHERE id = ?1 AND state = 'delivering'");
  if (!update) return fail(std::move(update.error()));
  return update->bind(1, id).bind(2, error).bind(3, now_ms()).run();
}

// Clears the error an earlier released attempt may have left, so a sent message shows none.
Status mark_message_sent(db::Connection& db, std::int64_t id) {
  auto update = db.prepare(
      "UPDATE composer_messages SET state = 'sent', sent_ms = ?2, updated_ms = ?2, last_error = NULL "
      "WHERE id = ?1 AND state = 'delivering'");
  if (!update) return fail(std::move(update.error()));
  update->bind(1, id).bind(2, now_ms());
  return checked_mark(db, *update, id);
}

Status mark_message_failed(db::Connection& db, std::int64_t id, const std::string& error) {
  auto update = db.prepare(
      "UPDATE composer_messages SET state = 'failed', last_error = ?2, updated_ms = ?3 WHERE id = ?1 AND state = 'delivering'");
  if (!update) return fail(std::move(update.error()));
  update->bind(1, id).bind(2, error).bind(3, now_ms());
  return checked_mark(db, *update, id);
}

// For a message typed without waiting in the queue: it starts as delivering with one attempt
// counted, so claim_message never picks it up, and the two marks above finish it. Position 0 puts
// it ahead of queued messages, which start at 1, should it be released to pending.
Result<ComposerMessage> record_sent_message(db::Connection& db, const std::string& target, const std::string& text,
                                            std::uint32_t session_id, const std::optional<std::string>& engine) {
  auto insert = db.prepare(
      "INSERT INTO composer_messages (target, text, position, state, created_ms, updated_ms, session_id, engine, "
      "attempts, last_attempt_ms) VALUES (?1, ?2, 0, 'delivering', ?3, ?3, ?4, ?5, 1, ?3)");
  if (!insert) return fail(std::move(insert.error()));
  insert->bind(1, target).bind(2, text).bind(3, now_ms()).bind(4, static_cast<std::int64_t>(session_id)).bind(5, engine);
  if (auto ran = insert->run(); !ran) return fail(std::move(ran.error()));
  return message_by_id(db, db.last_insert_rowid());
}

// Only pending messages change target; delivering and finished ones stay in the history of `from`.
Status move_queue(db::Connection& db, const std::string& from, const std::string& to) {
  auto paused = target_paused(db, from);
  if (!paused) return fail(std::move(paused.error()));
  auto highest =
      db.prepare("SELECT COALESCE(MAX(position), 0) FROM composer_messages WHERE target = ?1 AND state = 'pending'");
  if (!highest) return fail(std::move(highest.error()));
  highest->bind(1, to);
  auto row = highest->step();
  if (!row) return fail(std::move(row.error()));
  // Added to each moved position: behind a queue ending at 3, positions 1 and 2 become 4 and 5. An
  // empty queue gives 0, and the positions stay as they are.
  auto offset = highest->column_int(0);
  auto move = db.prepare(
      "UPDATE composer_messages SET target = ?2, position = position + ?3 WHERE target = ?1 AND state = 'pending'");
  if (!move) return fail(std::move(move.error()));
  if (auto ran = move->bind(1, from).bind(2, to).bind(3, offset).run(); !ran) return ran;
  // Only a set pause is carried over, so moving an unpaused queue never resumes a paused `to`.
  if (*paused) return set_target_paused(db, to, true);
  return {};
}

}  // namespace zuvo::composer
