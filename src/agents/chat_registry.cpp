/*
 * Keeps the sessions by number and carries each one's events and state changes to its listeners.
 * An event passes through `deliver` under the events lock, which reaches the replay, the observer
 * and the sink in that order. Locks nest one way: the registry or events lock first, the info lock
 * inside it. The `listed` callback runs after those locks are released, when the set of sessions
 * or a state changes. Stopping a session leaves it registered; removing it is a separate call.
 */
#include "agents/chat_registry.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zuvo::agents {

namespace {

// Errors are ignored file by file, so one that is already gone does not keep the rest from being
// removed.
void delete_saved_files(const std::vector<ChatAttachment>& images) {
  for (const auto& image : images) {
    std::error_code ignored;
    if (image.saved_path) std::filesystem::remove(*image.saved_path, ignored);
  }
}

}  // namespace

// fetch_add returns the old value, so a counter at 0 gives "zuvo-1". Being one atomic step, it
// gives two threads different ids.
std::string next_control_request_id(ChatRegistry& registry) {
  return fmt::format("zuvo-{}", registry.next_request_id.fetch_add(1) + 1);
}

void chat_session_register(ChatRegistry& registry, std::uint32_t id, const std::shared_ptr<ChatSession>& session) {
  // Set before the session enters the map, so a thread that finds it there can already announce
  // its state changes.
  session->shared->listed = registry.listed;
  {
    std::lock_guard lock(registry.mutex);
    // A session already under this number is replaced, not refused.
    registry.sessions[id] = session;
  }
  (*registry.listed)();
}

// With `only` set, the entry goes only if the number still belongs to that very session, so a late
// clean-up cannot remove a successor. When nothing is erased, nothing is announced.
void chat_session_unregister(ChatRegistry& registry, std::uint32_t id, const ChatSession* only) {
  {
    std::lock_guard lock(registry.mutex);
    auto found = registry.sessions.find(id);
    if (found == registry.sessions.end() || (only && found->second.get() != only)) return;
    registry.sessions.erase(found);
  }
  (*registry.listed)();
}

std::vector<ChatSessionInfo> chat_sessions_list(ChatRegistry& registry) {
  std::vector<ChatSessionInfo> infos;
  {
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, session] : registry.sessions) {
      std::lock_guard info_lock(session->shared->info_mutex);
      infos.push_back(session->shared->info);
    }
  }
  // Sorted after the registry lock is released, so the order does not depend on the map.
  std::sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return infos;
}

// The shared pointer keeps the session alive for the caller even if it is unregistered right
// after.
Result<std::shared_ptr<ChatSession>> stream_session_get(ChatRegistry& registry, std::uint32_t id) {
  std::lock_guard lock(registry.mutex);
  auto found = registry.sessions.find(id);
  if (found == registry.sessions.end()) return fail(CommandError::terminal(fmt::format("no agent session {}", id)));
  return found->second;
}

Result<ChatSessionInfo> stream_session_info(ChatRegistry& registry, std::uint32_t id) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  std::lock_guard lock((*session)->shared->info_mutex);
  return (*session)->shared->info;
}

Status stream_session_stop(ChatRegistry& registry, std::uint32_t id, std::string_view stopped_by) {
  auto found = stream_session_get(registry, id);
  if (!found) return fail(found.error());
  ChatSession& session = **found;
  {
    std::lock_guard lock(session.shared->info_mutex);
    // The first reason stays: a session the user stopped keeps that reason when stop_all runs
    // before its exit is recorded. One that already ended by itself gets none.
    if (session.shared->info.running && !session.shared->info.stopped_by) session.shared->info.stopped_by = std::string(stopped_by);
  }
  if (session.codex) {
    std::lock_guard lock(session.codex->mutex);
    auto& codex = session.codex->state;
    // A second stop ends here, so the exit is not announced twice.
    if (codex.stopped) return {};
    codex.stopped = true;
    // Queued messages will not go out now, so their saved attachments are deleted while the queue
    // still names them.
    for (const auto& queued : codex.queue) delete_saved_files(queued.images);
    codex.queue.clear();
    // A running turn is only killed, and its exit is not announced here. Between turns there is no
    // process whose end could report it, so the session is marked as exited at once.
    if (codex.turn) {
      stream_process_kill(*codex.turn->process);
    } else {
      stream_mark_exited(*session.shared, codex);
    }
    return {};
  }
  // Killed first, so the exit is the kill's and not an agent ending on its own at the end of its
  // input. The input is closed only when no writer holds it: a writer blocked on an agent that
  // stopped reading is released by the kill instead (its write then fails).
  if (session.child) stream_process_kill(*session.child);
  // Ownership is tested first, so `process` is read only with its mutex held.
  if (std::unique_lock lock(session.process_mutex, std::try_to_lock); lock && session.process) {
    session.process->stdin_fd.reset();
  }
  return {};
}

void chat_sessions_stop_all(ChatRegistry& registry) {
  std::vector<std::uint32_t> ids;
  {
    // Only the numbers are collected under the lock, because stream_session_stop takes the same
    // lock itself. A session that goes in between yields an error, which is dropped.
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, session] : registry.sessions) ids.push_back(id);
  }
  for (auto id : ids) (void)stream_session_stop(registry, id, "when ZUVOFORGE closed");
}

void stream_process_kill(platform::OwnedChild& process) { process.kill(); }

// The record is updated before the events go out, so a listener that reads it on either event
// finds the session ended. Only the exit is kept for replay; a view that attaches later takes the
// state from the record. The stop path calls this with the codex mutex held, so `on_exit` runs
// under it too.
void stream_mark_exited(SessionShared& shared, CodexTurnState& codex) {
  std::optional<std::string> stopped_by;
  {
    std::lock_guard lock(shared.info_mutex);
    stopped_by = shared.info.stopped_by;
    shared.info.running = false;
    shared.info.exit_code.reset();
    shared.info.state = ChatState::Exited;
    shared.info.pid.reset();
  }
  stream_emit(shared, ChatEvent::state_change(ChatState::Exited), false);
  stream_emit(shared, ChatEvent::exit(std::nullopt, std::move(stopped_by)), true);
  // The exchange empties the callback before it is called, so it runs at most once.
  if (auto on_exit = std::exchange(codex.on_exit, nullptr)) on_exit(std::nullopt);
}

namespace {

// The caller holds the events lock.
void deliver(SessionEvents& events, ChatEvent event, bool keep, std::string_view line) {
  // The replay gets only the line's text and no share of the event's value, so the last holder may
  // still move that value out (`message_value`).
  if (keep && !line.empty() && event.is_message()) {
    events.replay.push_message_text(line);
  } else if (keep) {
    events.replay.push(event);
  }
  // The observer comes first because it only borrows the event; the sink then takes it over.
  if (events.observer) events.observer(event);
  if (events.sink) events.sink(std::move(event));
}

// Moves the state to `to` when `may` allows it, and announces it, both under the events lock: two
// threads changing the state (the reader's "idle" at a result, an answer's "working") announce in
// the order they changed it, so the last state the pane hears is the one the session holds.
template <typename May>
bool move_state(SessionShared& shared, ChatState to, May may) {
  {
    std::lock_guard events_lock(shared.events_mutex);
    {
      std::lock_guard lock(shared.info_mutex);
      // Tested and changed under one hold of the info lock, so no other change slips in between. A
      // refusal announces nothing.
      if (!may(shared.info.state)) return false;
      shared.info.state = to;
    }
    deliver(shared.events, ChatEvent::state_change(to), false, {});
  }
  // Both locks are released by now, so a listener may list the sessions, which takes the info lock
  // again.
  if (shared.listed) (*shared.listed)();
  return true;
}

}  // namespace

void stream_emit(SessionShared& shared, ChatEvent event, bool keep, std::string_view line) {
  // Read before the event is moved into `deliver`.
  bool state = std::holds_alternative<ChatEvent::State>(event.value);
  {
    std::lock_guard lock(shared.events_mutex);
    deliver(shared.events, std::move(event), keep, line);
  }
  if (state && shared.listed) (*shared.listed)();
}

// Exited is final: a late "idle" from the reader cannot revive a stopped session. Setting the
// state it already has announces nothing.
void stream_set_state(SessionShared& shared, ChatState state) {
  move_state(shared, state, [state](ChatState now) { return now != state && now != ChatState::Exited; });
}

// Returns false when the state is no longer `from`, so of two threads trying the same change only
// one succeeds.
bool stream_change_state(SessionShared& shared, ChatState from, ChatState to) {
  return move_state(shared, to, [from](ChatState now) { return now == from; });
}

// Follows the map's order, which compares ids as text: "r10" comes before "r2".
std::vector<nlohmann::json> pending_requests_json(const std::map<std::string, nlohmann::json>& pending) {
  std::vector<nlohmann::json> out;
  out.reserve(pending.size());
  for (const auto& [id, request] : pending) out.push_back({{"request", request}, {"request_id", id}});
  return out;
}

// The sink is set and the replay copied under one hold, so a kept event is either in the result or
// sent to the new sink, not both.
std::vector<ChatEvent> stream_attach_sink(SessionShared& shared, ChatSink sink) {
  std::vector<ReplayEntry> entries;
  {
    std::lock_guard lock(shared.events_mutex);
    shared.events.sink = std::move(sink);
    entries = shared.events.replay.entries();
  }
  return replay_events(std::move(entries));
}

// Later events still reach the replay and the observer.
void stream_detach_sink(SessionShared& shared) {
  std::lock_guard lock(shared.events_mutex);
  shared.events.sink = nullptr;
}

void drop_replayed_messages(SessionShared& shared) {
  // Emitters add to the replay under this lock, so dropping must hold it too.
  std::lock_guard lock(shared.events_mutex);
  shared.events.replay.drop_messages();
}

}  // namespace zuvo::agents
