/*
 * Each control looks the session up by number and then splits by engine. A session with `codex`
 * state has its options changed in place under that state's mutex, or is handed to a codex
 * function. Other sessions get a control request or a user message. The lookup returns a shared
 * pointer, so a session unregistered meanwhile stays alive until the call ends. A failed lookup is
 * passed on to the caller, except in chat_remove, which drops it.
 */
#include "agents/chat_controls.hpp"

#include "agents/catalogue.hpp"
#include "agents/chat_engine.hpp"
#include "agents/codex_session.hpp"
#include "agents/stream_session.hpp"
#include "chat_files/model_name.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::agents {

namespace {

// The "=" belongs to the prefix, so cutting it off "--permission-mode=plan" leaves the bare name
// "plan".
constexpr std::string_view kPermissionModePrefix = "--permission-mode=";

// Works from a copy of the session's record, so no lock is held on return. The row pointer stays
// valid even after the session is gone.
Result<const AgentCatalogueEntry*> entry_of(ChatRegistry& registry, std::uint32_t id) {
  auto info = stream_session_info(registry, id);
  if (!info) return fail(info.error());
  const auto* entry = agent_catalogue_get(info->agent_id);
  if (!entry) return fail(CommandError::invalid_input("unknown agent: " + info->agent_id));
  return entry;
}

}  // namespace

Result<ChatSnapshot> chat_attach(ChatRegistry& registry, std::uint32_t id, ChatSink sink) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  auto& shared = *(*session)->shared;
  ChatSnapshot snapshot;
  // Declared outside the locked block so that the old sink is destroyed after both locks are
  // released; dropping its last copy can run a destructor that takes a queue's lock and wakes a
  // thread.
  ChatSink replaced;
  std::vector<ReplayEntry> entries;
  {
    std::lock_guard lock(shared.events_mutex);
    entries = shared.events.replay.entries();
    replaced = std::exchange(shared.events.sink, std::move(sink));
    // The events lock is taken before the info lock, as in move_state; the opposite order in one
    // place could deadlock the two.
    std::lock_guard info_lock(shared.info_mutex);
    snapshot.meta = shared.info;
  }
  // Works on the copied entries with no lock held, so a long replay does not hold up the session's
  // events; those that arrive now go to the new sink.
  snapshot.replay = replay_events(std::move(entries));
  return snapshot;
}

Result<std::vector<nlohmann::json>> chat_pending(ChatRegistry& registry, std::uint32_t id) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  auto& shared = *(*session)->shared;
  std::lock_guard lock(shared.pending_mutex);
  return pending_requests_json(shared.pending);
}

Status chat_interrupt(ChatRegistry& registry, std::uint32_t id) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  // codex_interrupt reports nothing back, so success here means only that the session was found.
  if ((*session)->codex) {
    codex_interrupt(**session);
    return {};
  }
  return stream_control_request(registry, id, {{"subtype", "interrupt"}});
}

Status chat_clear(ChatRegistry& registry, std::uint32_t id) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  if ((*session)->codex) return codex_clear(**session);
  // Here clearing is an ordinary user message with the text "/clear", not a control request.
  return stream_json_send_user(**session, "/clear", {});
}

// The name is checked before the lookup, so a bad name is reported even for an unknown session. "
// opus " is checked and sent as "opus", and "  " becomes no model.
Status chat_set_model(ChatRegistry& registry, std::uint32_t id, std::optional<std::string> model) {
  if (model) {
    auto stripped = trimmed_text(*model);
    if (stripped.empty()) {
      model.reset();
    } else if (!chat_files::valid_model_name(stripped)) {
      return fail(CommandError::invalid_input("not a model name: " + stripped));
    } else {
      model = std::move(stripped);
    }
  }
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  // No request goes out: the stored option is replaced, and an empty one clears the earlier
  // choice.
  if (auto& codex = (*session)->codex) {
    std::lock_guard lock(codex->mutex);
    codex->state.options.model = std::move(model);
    return {};
  }
  // No model is sent as an explicit JSON null; the "model" key is always present.
  nlohmann::json name = model ? nlohmann::json(*model) : nlohmann::json(nullptr);
  return stream_control_request(registry, id, {{"subtype", "set_model"}, {"model", std::move(name)}});
}

Status chat_set_mode(ChatRegistry& registry, std::uint32_t id, std::optional<AgentMode> mode) {
  auto entry = entry_of(registry, id);
  if (!entry) return fail(entry.error());
  if ((*entry)->id == "codex") {
    // Without a mode both values come back empty, which clears an earlier sandbox and note.
    auto [sandbox, note] = codex_sandbox_for_mode(**entry, mode);
    auto session = stream_session_get(registry, id);
    if (!session) return fail(session.error());
    // The catalogue id alone does not prove that the session has Codex state, so the pointer is
    // tested before it is used.
    if (!(*session)->codex) return fail(CommandError::invalid_input("this session changes its mode itself"));
    // One hold covers both fields, so no holder of this mutex sees the new sandbox with the old
    // plan note.
    std::lock_guard lock((*session)->codex->mutex);
    (*session)->codex->state.options.sandbox = std::move(sandbox);
    (*session)->codex->state.options.plan_note = std::move(note);
    return {};
  }
  std::string name = "default";
  if (mode) {
    if (!(*entry)->mode_args) {
      return fail(CommandError::invalid_input(std::string((*entry)->name) + " has no permission modes"));
    }
    std::optional<std::string> found;
    // The first argument with the prefix and a value after it wins; a bare "--permission-mode=" is
    // passed over.
    for (auto arg : (*(*entry)->mode_args)[static_cast<std::size_t>(*mode)]) {
      if (arg.starts_with(kPermissionModePrefix) && arg.size() > kPermissionModePrefix.size()) {
        found = std::string(arg.substr(kPermissionModePrefix.size()));
        break;
      }
    }
    // A mode whose arguments hold no such value is refused; going on would send "default", a mode
    // the caller did not ask for.
    if (!found) {
      return fail(CommandError::invalid_input(std::string((*entry)->name) +
                                              " cannot switch to that mode while it runs"));
    }
    name = *found;
  }
  return stream_control_request(registry, id, {{"subtype", "set_permission_mode"}, {"mode", name}});
}

Status chat_set_effort(ChatRegistry& registry, std::uint32_t id, std::optional<ReasoningEffort> effort) {
  auto entry = entry_of(registry, id);
  if (!entry) return fail(entry.error());
  if ((*entry)->id != "codex") {
    return fail(CommandError::invalid_input(std::string((*entry)->name) + " takes the reasoning effort when it starts"));
  }
  // No effort gives an empty value, which clears the earlier one.
  auto value = codex_effort_value(**entry, effort);
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  if (!(*session)->codex) {
    return fail(CommandError::invalid_input("this agent takes the reasoning effort when it starts"));
  }
  std::lock_guard lock((*session)->codex->mutex);
  (*session)->codex->state.options.effort = std::move(value);
  return {};
}

// The stop must come first, because it finds the session by the number that the second call
// erases.
void chat_remove(ChatRegistry& registry, std::uint32_t id) {
  (void)stream_session_stop(registry, id);
  chat_session_unregister(registry, id);
}

Status chat_answer(ChatRegistry& registry, std::uint32_t id, const std::string& request_id, bool allow, bool always,
                   const std::optional<std::string>& message) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  if ((*session)->codex) {
    return fail(CommandError::invalid_input("Codex does not ask for permission in the chat view"));
  }
  return stream_answer_permission(**session, request_id, allow, always, message);
}

}  // namespace zuvo::agents
