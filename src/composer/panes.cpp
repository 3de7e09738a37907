/*
 * Keeps which terminal session each pane target is bound to and why its queue is waiting, and
 * reads the state of the process behind a session. Bindings, hold texts and interrupts each have
 * their own mutex, and lookups return copies, so callers keep no reference into a map. Binding a
 * session to a new target also moves the queue of the target that had it. The state shown to the
 * user joins the live screen with the stored queue and history.
 */
#include "composer/panes.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "composer/message_text.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::composer {

std::optional<std::uint32_t> ComposerPanes::session_of(const std::string& target) const {
  std::lock_guard lock(bindings_mutex_);
  auto found = bindings_.find(target);
  if (found == bindings_.end()) return std::nullopt;
  return found->second;
}

// A copy, so a delivery pass can walk it for as long as it needs without blocking `bind`.
std::vector<std::pair<std::string, std::uint32_t>> ComposerPanes::bindings() const {
  std::lock_guard lock(bindings_mutex_);
  return {bindings_.begin(), bindings_.end()};
}

void ComposerPanes::set_hold(const std::string& target, std::optional<std::string> text) {
  std::lock_guard lock(holds_mutex_);
  if (text) {
    holds_[target] = std::move(*text);
  } else {
    holds_.erase(target);
  }
}

std::optional<std::string> ComposerPanes::hold(const std::string& target) const {
  std::lock_guard lock(holds_mutex_);
  auto found = holds_.find(target);
  if (found == holds_.end()) return std::nullopt;
  return found->second;
}

void ComposerPanes::forget_interrupt(std::int64_t id) {
  std::lock_guard lock(interrupts_mutex_);
  interrupts_.erase(id);
}

Status ComposerPanes::bind(db::Database& db, const std::string& target, std::optional<std::uint32_t> session) {
  if (auto valid = validate_target(target); !valid) return valid;
  // Held while the database lock and then the holds mutex are taken. Code that already holds the
  // database lock must therefore not ask for bindings, or the two could deadlock.
  std::lock_guard lock(bindings_mutex_);
  if (session) {
    // Collected first, because erasing from the map while looping over it would invalidate the
    // loop's iterator.
    std::vector<std::string> earlier;
    for (const auto& [other, id] : bindings_) {
      if (other != target && id == *session) earlier.push_back(other);
    }
    // A session belongs to one target at a time. If session 7 is bound to "a" and now to "b", "a"
    // is unbound, its queue moves to "b", and "b" maps to 7.
    for (const auto& other : earlier) {
      bindings_.erase(other);
      auto held = db.lock();
      if (auto moved = move_queue(*held, other, target); !moved) return moved;
    }
    bindings_[target] = *session;
  } else {
    // Only the binding goes; the queue stays stored under the target, but passes no longer visit
    // it.
    bindings_.erase(target);
  }
  // The old text described the earlier binding; the next pass writes a new one if the queue must
  // still wait.
  set_hold(target, std::nullopt);
  return {};
}

Result<PaneProcessState> pane_process_state(terminals::TerminalRegistry& registry, std::uint32_t session) {
  auto found = terminals::terminal_get(registry, session);
  if (!found) return fail(std::move(found.error()));
  auto info = terminals::terminal_info_with_state(**found);
  auto lines = terminals::terminal_screen_lines(registry, session);
  if (!lines) return fail(std::move(lines.error()));
  PaneProcessState out;
  out.engine = info.agent_id;
  out.running = info.running;
  // A session without an agent id is read by the rules for "shell".
  out.screen = terminals::screen_state(info.agent_id ? *info.agent_id : "shell", *lines);
  return out;
}

// No stamp means nothing ever happened, which counts as quiet. A stamp later than `now` counts as
// 0 ms ago: stamp 5000 at now 4900 is not quiet for any positive wait.
bool quiet_since(const std::optional<std::uint64_t>& stamp, std::int64_t now, std::int64_t quiet_ms) {
  if (!stamp) return true;
  std::int64_t since = now - static_cast<std::int64_t>(*stamp);
  return std::max<std::int64_t>(since, 0) >= quiet_ms;
}

namespace {
// How long after a resize, or after the last output, a screen counts as still being drawn.
constexpr std::int64_t kRedrawAfterResizeMs = 1500;
constexpr std::int64_t kRedrawAfterOutputMs = 300;
constexpr auto kSettleLimit = std::chrono::seconds(2);
constexpr auto kSettlePoll = std::chrono::milliseconds(50);

// A session that cannot be found counts as not being drawn, which ends the caller's wait.
bool being_drawn(terminals::TerminalRegistry& registry, std::uint32_t session) {
  auto found = terminals::terminal_get(registry, session);
  if (!found) return false;
  auto info = (*found)->info_copy();
  auto now = now_ms();
  return !quiet_since(info.last_resize_ms, now, kRedrawAfterResizeMs) ||
         !quiet_since(info.last_output_ms, now, kRedrawAfterOutputMs);
}
}  // namespace

// Prompt and Busy are taken at once, while Draft, Dialog and Unknown may come from a half-drawn
// screen and are read again every 50 ms as long as drawing goes on. At the limit the last reading
// is returned, not an error. The direct send waits here with the delivery lock held, so a longer
// limit also delays queue passes.
Result<PaneProcessState> settled_process_state(terminals::TerminalRegistry& registry, std::uint32_t session) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  for (;;) {
    auto state = pane_process_state(registry, session);
    if (!state || !state->running) return state;
    const auto kind = state->screen.kind;
    if (kind == terminals::ScreenKind::Prompt || kind == terminals::ScreenKind::Busy) return state;
    if (std::chrono::steady_clock::now() >= deadline || !being_drawn(registry, session)) return state;
    std::this_thread::sleep_for(kSettlePoll);
  }
}

// Absent values are written as explicit nulls, so every key is present in each result.
nlohmann::ordered_json to_json(const ComposerState& s) {
  nlohmann::ordered_json out;
  out["target"] = s.target;
  out["sessionId"] = s.session_id ? nlohmann::ordered_json(*s.session_id) : nlohmann::ordered_json(nullptr);
  out["engine"] = s.engine ? nlohmann::ordered_json(*s.engine) : nlohmann::ordered_json(nullptr);
  out["running"] = s.running;
  out["paused"] = s.paused;
  out["pending"] = to_json(s.pending);
  out["history"] = to_json(s.history);
  out["screen"] = s.screen ? nlohmann::ordered_json(terminals::to_json(*s.screen)) : nlohmann::ordered_json(nullptr);
  out["hold"] = s.hold ? nlohmann::ordered_json(*s.hold) : nlohmann::ordered_json(nullptr);
  return out;
}

Result<ComposerState> composer_state_of(ComposerPanes& panes, db::Database& db, terminals::TerminalRegistry& registry,
                                        const std::string& target) {
  if (auto valid = validate_target(target); !valid) return fail(std::move(valid.error()));
  ComposerState out;
  out.target = target;
  out.session_id = panes.session_of(target);
  if (out.session_id) {
    // A session that cannot be read shows as none running.
    if (auto process = pane_process_state(registry, *out.session_id)) {
      out.engine = process->engine;
      out.running = process->running;
      out.screen = process->screen;
    }
  }
  // One lock covers the pause flag, the queue and the history, so a message cannot change state
  // between the reads. The terminal was read before it, which keeps the slower screen work outside
  // the lock.
  auto held = db.lock();
  auto paused = target_paused(*held, target);
  if (!paused) return fail(std::move(paused.error()));
  auto pending = pending_messages(*held, target);
  if (!pending) return fail(std::move(pending.error()));
  auto history = message_history(*held, target, kHistoryLimit);
  if (!history) return fail(std::move(history.error()));
  out.paused = *paused;
  out.pending = std::move(*pending);
  out.history = std::move(*history);
  out.hold = panes.hold(target);
  return out;
}

}  // namespace zuvo::composer
