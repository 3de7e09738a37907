/*
 * Holds the agents' registrations by token, the asks still waiting for an answer, and one call
 * lock per token, each map under its own mutex. An ask travels through a shared slot: ask files
 * it, the receiver waits on it, and deliver, reached through agent_browser_answer, fills it from
 * another thread. The functions at the end check what comes in from outside and report changes as
 * audit rows and events.
 */
#include "browser_tools/agent_control.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "db/audit_log.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::browser_tools {

namespace {

constexpr std::size_t kPaneIdMaxBytes = 200;
constexpr std::size_t kErrorMaxChars = 300;
constexpr std::size_t kSummaryMaxChars = 160;

nlohmann::json optional_session(const std::optional<std::uint32_t>& session) {
  return session ? nlohmann::json(*session) : nlohmann::json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const AgentBrowserPane& row) {
  out = nlohmann::ordered_json::object();
  out["pane"] = row.pane;
  out["session"] = row.session ? nlohmann::ordered_json(*row.session) : nlohmann::ordered_json(nullptr);
  out["name"] = row.name;
  out["stopped"] = row.stopped;
}

// Marks the slot so that a later deliver returns false instead of reporting an answer nobody will
// read.
AgentBrowserReceiver::~AgentBrowserReceiver() {
  if (!slot_) return;
  std::lock_guard lock(slot_->mutex);
  slot_->abandoned = true;
}

// The condition is tested under the lock before any waiting, so an answer delivered earlier
// returns at once. Taking it out empties the slot. A timeout leaves the ask pending until ask_drop
// removes it.
std::optional<AgentBrowserAnswer> AgentBrowserReceiver::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(slot_->mutex);
  if (!slot_->filled.wait_for(lock, limit, [&] { return slot_->answer.has_value(); })) return std::nullopt;
  return std::exchange(slot_->answer, std::nullopt);
}

void AgentBrowserControl::add_registration(AgentBrowserRegistration registration) {
  std::lock_guard lock(registrations_mutex_);
  // Copied out first, because the next call moves the registration that holds it. A token already
  // present gets the new registration in place of the old.
  auto token = registration.token;
  registrations_.insert_or_assign(std::move(token), std::move(registration));
}

// The two mutexes are taken one after the other, never together. A caller still holding the
// pointer from call_lock keeps that mutex alive after the erase.
void AgentBrowserControl::forget(std::string_view token) {
  {
    std::lock_guard lock(registrations_mutex_);
    if (auto found = registrations_.find(token); found != registrations_.end()) registrations_.erase(found);
  }
  std::lock_guard lock(call_locks_mutex_);
  if (auto found = call_locks_.find(token); found != call_locks_.end()) call_locks_.erase(found);
}

void AgentBrowserControl::forget_session(std::uint32_t session) {
  // Walks a copy made by tokens_of_session, which has released the mutex by then; forget locks it
  // again and erases from the same map.
  for (const auto& token : tokens_of_session(session)) forget(token);
}

void AgentBrowserControl::set_session(std::string_view token, std::uint32_t session) {
  std::lock_guard lock(registrations_mutex_);
  if (auto found = registrations_.find(token); found != registrations_.end()) found->second.session = session;
}

std::optional<AgentBrowserRegistration> AgentBrowserControl::registration(std::string_view token) const {
  std::lock_guard lock(registrations_mutex_);
  auto found = registrations_.find(token);
  if (found == registrations_.end()) return std::nullopt;
  return found->second;
}

bool AgentBrowserControl::token_known(std::string_view token) const {
  std::lock_guard lock(registrations_mutex_);
  bool known = false;
  // Compares against every registration without stopping at a match, so the time taken does not
  // tell which entry fitted.
  for (const auto& [key, registration] : registrations_) known |= secret_equal(key, token);
  return known;
}

std::vector<std::string> AgentBrowserControl::tokens_of_session(std::uint32_t session) const {
  std::lock_guard lock(registrations_mutex_);
  std::vector<std::string> tokens;
  for (const auto& [key, registration] : registrations_) {
    if (registration.session == session) tokens.push_back(key);
  }
  return tokens;
}

// The slot is filed before the id is handed out, so an answer cannot arrive for an id that is not
// yet known.
AgentBrowserAsk AgentBrowserControl::ask() {
  auto id = ++next_ask_;
  auto slot = std::make_shared<detail::AnswerSlot>();
  {
    std::lock_guard lock(asks_mutex_);
    pending_asks_.insert_or_assign(id, slot);
  }
  return {id, AgentBrowserReceiver(std::move(slot))};
}

void AgentBrowserControl::ask_drop(std::uint64_t id) {
  std::lock_guard lock(asks_mutex_);
  pending_asks_.erase(id);
}

// The entry leaves the map before the slot is filled, so a second answer to the same ask gets
// false, as does one for a dropped ask or a receiver that is gone. The order of locks is asks
// first, then the slot; code that holds a slot's mutex must not take asks_mutex_.
bool AgentBrowserControl::deliver(std::uint64_t id, AgentBrowserAnswer answer) {
  std::lock_guard lock(asks_mutex_);
  auto found = pending_asks_.find(id);
  if (found == pending_asks_.end()) return false;
  // Declared before slot_lock and so destroyed after it, which keeps the mutex alive until it is
  // unlocked.
  auto slot = std::move(found->second);
  pending_asks_.erase(found);
  std::lock_guard slot_lock(slot->mutex);
  if (slot->abandoned) return false;
  slot->answer = std::move(answer);
  slot->filled.notify_all();
  return true;
}

void AgentBrowserControl::set_pane(std::string_view token, std::string_view pane) {
  std::lock_guard lock(registrations_mutex_);
  if (auto found = registrations_.find(token); found != registrations_.end()) found->second.pane = std::string(pane);
}

// Does not stop at the first match, since several registrations may name the same pane and all of
// them must change.
bool AgentBrowserControl::set_stopped(std::string_view pane, bool stopped) {
  std::lock_guard lock(registrations_mutex_);
  bool matched = false;
  for (auto& [key, registration] : registrations_) {
    if (registration.pane && *registration.pane == pane) {
      registration.stopped = stopped;
      matched = true;
    }
  }
  return matched;
}

std::vector<AgentBrowserPane> AgentBrowserControl::panes() const {
  std::vector<AgentBrowserPane> rows;
  {
    std::lock_guard lock(registrations_mutex_);
    for (const auto& [key, registration] : registrations_) {
      if (registration.pane) rows.push_back({*registration.pane, registration.session, registration.name, registration.stopped});
    }
  }
  // Sorts the copied rows after the mutex is released; rows with the same pane keep the map's
  // order.
  std::ranges::stable_sort(rows, std::less<>(), &AgentBrowserPane::pane);
  return rows;
}

// Calls with the same token get the same mutex, made on first use. The caller does the locking,
// after the map's own mutex is released.
std::shared_ptr<std::mutex> AgentBrowserControl::call_lock(std::string_view token) {
  std::lock_guard lock(call_locks_mutex_);
  auto found = call_locks_.find(token);
  if (found == call_locks_.end()) found = call_locks_.emplace(std::string(token), std::make_shared<std::mutex>()).first;
  return found->second;
}

// An error wins when a pane is given as well, and is cut to 300 characters. A pane id must hold
// more than white space and be at most 200 bytes, and is passed on untrimmed. A false result means
// the answer reached no one; only an answer with neither part is an error.
Result<bool> agent_browser_answer(AgentBrowserControl& control, std::uint64_t ask, std::optional<std::string> pane,
                                  std::optional<bool> created, std::optional<std::string> error) {
  AgentBrowserAnswer answer;
  if (error) {
    answer = AgentBrowserRefusal{first_chars(*error, kErrorMaxChars)};
  } else if (pane && !trim_ascii_space(*pane).empty() && pane->size() <= kPaneIdMaxBytes) {
    answer = AgentBrowserPaneGrant{std::move(*pane), created.value_or(false)};
  } else {
    return std::unexpected(CommandError::invalid_input("an answer names a pane or an error"));
  }
  return control.deliver(ask, std::move(answer));
}

// The flag is set first, and a pane no registration names leaves neither audit row nor event. The
// database and the app may each be absent.
bool agent_browser_stop(const BrowserToolsContext& context, std::string_view pane, bool stopped) {
  if (!context.control->set_stopped(pane, stopped)) return false;
  if (context.db) {
    audit_log_write(*context.db, kAgentBrowserAuditAction, pane,
                    stopped ? "the user took the pane back" : "the user gave the pane back to its agent");
  }
  if (context.app) context.app->emit(kAgentBrowserEvent, {{"kind", "stopped"}, {"pane", pane}, {"stopped", stopped}});
  return true;
}

void agent_browser_action_event(const AgentBrowserCall& call, std::string_view pane, std::string_view text) {
  if (!call.context.app) return;
  call.context.app->emit(kAgentBrowserEvent, {{"kind", "action"},
                                              {"name", call.name},
                                              {"pane", pane},
                                              {"session", optional_session(call.session)},
                                              {"text", text}});
}

// Keeps the first sentence or line, whichever ends sooner. "Clicked Save.\r\nTwo fields changed."
// is cut at the line feed, loses the carriage return and then the full stop, and gives "Clicked
// Save". The carriage return must go first, or it would hide the full stop. A dot with no space
// after it, as in "v1.2", does not end the sentence.
std::string agent_browser_summary(std::string_view text) {
  text = text.substr(0, text.find(". "));
  if (auto feed = text.find('\n'); feed != std::string_view::npos) {
    text = text.substr(0, feed);
    if (text.ends_with('\r')) text.remove_suffix(1);
  }
  while (text.ends_with('.')) text.remove_suffix(1);
  return first_chars(text, kSummaryMaxChars);
}

}  // namespace zuvo::browser_tools
