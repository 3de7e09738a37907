// The composer's live pane table: which terminal session each pane target shows, the delivery
// thread's hold texts, the interrupts already sent, and the one delivery lock under which every
// queued or immediate message is typed.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "composer/queue_store.hpp"
#include "db/sqlite.hpp"
#include "terminals/registry.hpp"
#include "terminals/screen_reading.hpp"

namespace zuvo::composer {

class ComposerPanes {
 public:
  std::optional<std::uint32_t> session_of(const std::string& target) const;
  std::vector<std::pair<std::string, std::uint32_t>> bindings() const;
  void set_hold(const std::string& target, std::optional<std::string> text);
  std::optional<std::string> hold(const std::string& target) const;
  // True the first time for a message id: the caller sends Esc while the record is locked.
  template <typename Send>
  Status interrupt_once(std::int64_t id, Send&& send) {
    std::lock_guard lock(interrupts_mutex_);
    if (interrupts_.contains(id)) return {};
    if (auto sent = send(); !sent) return sent;
    interrupts_.insert(id);
    return {};
  }
  void forget_interrupt(std::int64_t id);
  std::mutex& delivery_lock() { return delivery_mutex_; }

  // Binds `target` to `session` (none: unbinds); a session bound to other targets moves to this one
  // with their pending queues and pauses.
  Status bind(db::Database& db, const std::string& target, std::optional<std::uint32_t> session);

 private:
  mutable std::mutex bindings_mutex_;
  std::map<std::string, std::uint32_t> bindings_;
  mutable std::mutex holds_mutex_;
  std::map<std::string, std::string> holds_;
  std::mutex interrupts_mutex_;
  std::set<std::int64_t> interrupts_;
  std::mutex delivery_mutex_;
};

struct PaneProcessState {
  terminals::ScreenState screen;
  std::optional<std::string> engine;
  bool running = false;
};

// True when nothing was stamped in the `quiet_ms` before `now` (a stamp is a time in ms).
bool quiet_since(const std::optional<std::uint64_t>& stamp, std::int64_t now, std::int64_t quiet_ms);

Result<PaneProcessState> pane_process_state(terminals::TerminalRegistry& registry, std::uint32_t session);
// The same, but a screen the agent is drawing again (just after a resize, or while its output
// still comes) that shows neither its prompt nor its work is read again until it settles, for two
// seconds at most: meanwhile the old screen, cut to the new size, may read as anything.
Result<PaneProcessState> settled_process_state(terminals::TerminalRegistry& registry, std::uint32_t session);

struct ComposerState {
  std::string target;
  std::optional<std::uint32_t> session_id;
  std::optional<std::string> engine;
  bool running = false;
  bool paused = false;
  std::vector<ComposerMessage> pending;
  std::vector<ComposerMessage> history;
  std::optional<terminals::ScreenState> screen;
  std::optional<std::string> hold;
};

nlohmann::ordered_json to_json(const ComposerState& state);

Result<ComposerState> composer_state_of(ComposerPanes& panes, db::Database& db, terminals::TerminalRegistry& registry,
                                        const std::string& target);

}  // namespace zuvo::composer
