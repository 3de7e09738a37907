// The registry of headless agent sessions, each session's shared state, and the operations that
// list, look up, stop and report on them. Every event of every session goes through `stream_emit`.
//
// Lock order: the registry's lock, then a session's info lock; info before pending; the Codex state
// lock before info or events. Info is released before anything is emitted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/agent_process.hpp"
#include "agents/chat_event.hpp"
#include "agents/chat_session_info.hpp"
#include "agents/codex_turn_state.hpp"
#include "agents/event_replay.hpp"
#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/change_notice.hpp"

namespace zuvo::agents {

// The chat view's channel: takes each event by value. It runs under the session's events lock, so
// it must only hand the event on and never call back into the session.
using ChatSink = std::function<void(ChatEvent)>;
// The mission engine's line handler: sees every event under the session's events lock, so it must
// never call back into the session (it only queues).
using ChatObserver = std::function<void(const ChatEvent&)>;

struct SessionEvents {
  EventReplay replay;
  ChatSink sink;
  ChatObserver observer;
  std::string last_stderr;  // the last non-empty stderr line, trimmed, at most 300 characters
  std::uint64_t stderr_bytes = 0;
};

struct SessionShared {
  std::mutex info_mutex;
  ChatSessionInfo info;
  std::mutex events_mutex;
  SessionEvents events;
  std::mutex pending_mutex;
  std::map<std::string, nlohmann::json> pending;  // open permission requests by request id
  // The registry's notice, called after each change of state (the exit included).
  std::shared_ptr<const ChangeNotice> listed;
};

// The resident agent's input; present until the reader has seen the agent end.
struct StreamProcess {
  platform::UniqueFd stdin_fd;  // empty once a stop has closed it
};

struct ChatSession {
  std::shared_ptr<SessionShared> shared;
  // Stream-json sessions: held for each whole line written to the agent.
  std::mutex process_mutex;
  std::optional<StreamProcess> process;
  // Stream-json sessions: the agent itself, reachable by a stop without the process lock, so a
  // stop never waits behind a write the agent does not read.
  std::shared_ptr<platform::OwnedChild> child;
  // Codex sessions only.
  std::unique_ptr<CodexSessionState> codex;
};

struct ChatRegistry {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<ChatSession>> sessions;
  // Control requests of every session take the next number: "zuvo-1", "zuvo-2", ...
  std::atomic<std::uint64_t> next_request_id{0};
  // Called after a session is added or removed and when one changes state; never under a lock.
  std::shared_ptr<ChangeNotice> listed = std::make_shared<ChangeNotice>();
};

// Adds `session` under `id`, hands it the registry's notice and announces it.
void chat_session_register(ChatRegistry& registry, std::uint32_t id, const std::shared_ptr<ChatSession>& session);
// Takes the session out when `id` still names it (or, without `only`, whatever `id` names) and announces it.
void chat_session_unregister(ChatRegistry& registry, std::uint32_t id, const ChatSession* only = nullptr);

// A fresh control request id, "zuvo-" followed by the counter's next value.
std::string next_control_request_id(ChatRegistry& registry);

// Copies of every session's record, by session number.
std::vector<ChatSessionInfo> chat_sessions_list(ChatRegistry& registry);
// The session, or Terminal "no agent session N".
Result<std::shared_ptr<ChatSession>> stream_session_get(ChatRegistry& registry, std::uint32_t id);
Result<ChatSessionInfo> stream_session_info(ChatRegistry& registry, std::uint32_t id);
// Stream-json: the agent's input closed and its session killed; its reader then ends the session
// (exit code 137). Codex: the queue dropped with its saved images, the running turn killed, or
// the session ended at once with no turn. Stopping twice, or an ended session, changes nothing.
// `stopped_by` goes with the exit, so nobody reads the kill's exit code as a crash.
Status stream_session_stop(ChatRegistry& registry, std::uint32_t id, std::string_view stopped_by = "by you");
// Stops every registered session (the program's exit); errors are dropped.
void chat_sessions_stop_all(ChatRegistry& registry);
// Ends one process record: the agent's session and the descendants recorded before.
void stream_process_kill(platform::OwnedChild& process);
// Ends a session that has no live process; the caller holds the Codex state lock.
void stream_mark_exited(SessionShared& shared, CodexTurnState& codex);

// Delivers one event: into the replay when kept, then to the observer, then to the sink. With
// `line`, the JSON text a message was parsed from, the replay keeps the message as that text.
void stream_emit(SessionShared& shared, ChatEvent event, bool keep, std::string_view line = {});
// Moves the session to `state` and announces it; nothing once "exited" or when unchanged.
void stream_set_state(SessionShared& shared, ChatState state);
// Moves the state from `from` to `to` and tells the pane, only while it is still `from`; false when
// it was not (another thread moved it first).
bool stream_change_state(SessionShared& shared, ChatState from, ChatState to);
// {"request": <request>, "request_id": <id>} for each open permission request.
std::vector<nlohmann::json> pending_requests_json(const std::map<std::string, nlohmann::json>& pending);

// Copies the replay and installs `sink` under one hold of the events lock, so the new sink neither
// misses nor repeats an event.
std::vector<ChatEvent> stream_attach_sink(SessionShared& shared, ChatSink sink);
void stream_detach_sink(SessionShared& shared);

// The message events of the replay are dropped (a conversation reset); the rest stay in order.
void drop_replayed_messages(SessionShared& shared);

}  // namespace zuvo::agents
