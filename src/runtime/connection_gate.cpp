/*
 * Keeps a bounded set of connections and evicts the oldest unproved one when a new one needs room.
 * enter puts a node at the back of the waiting list, pass takes it off, and the Ticket's
 * destructor gives the place back and wakes threads blocked in enter. Eviction moves a connection
 * from open to closing at once, though its ticket still lives.
 */
#include "runtime/connection_gate.hpp"

namespace zuvo::loopback {

ConnectionGate::Ticket::~Ticket() {
  if (!state_) return;  // moved from
  std::lock_guard lock(state_->mutex);
  switch (node_->stage) {
    case Stage::Waiting:
      // A waiting node must leave the list with its ticket, or it could be evicted later and
      // counted twice.
      state_->waiting.erase(node_->position);
      --state_->open;
      break;
    case Stage::Passed: --state_->open; break;
    case Stage::Closed: --state_->closing; break;
  }
  state_->given_back.notify_all();
}

bool ConnectionGate::Ticket::pass() {
  std::lock_guard lock(state_->mutex);
  if (node_->stage == Stage::Closed) return false;
  if (node_->stage == Stage::Waiting) {
    state_->waiting.erase(node_->position);
    node_->stage = Stage::Passed;
  }
  return true;
}

bool ConnectionGate::Ticket::set_close(Close close) {
  std::lock_guard lock(state_->mutex);
  if (node_->stage == Stage::Closed) return false;
  node_->close = std::move(close);
  return true;
}

void ConnectionGate::State::close_oldest_waiting() {
  auto oldest = std::move(waiting.front());
  waiting.pop_front();
  oldest->stage = Stage::Closed;
  --open;
  ++closing;
  if (oldest->close) oldest->close();
}

std::optional<ConnectionGate::Ticket> ConnectionGate::enter(Close close, std::chrono::milliseconds patience) {
  auto node = std::make_shared<Node>();
  node->close = std::move(close);
  auto& s = *state_;
  std::unique_lock lock(s.mutex);
  auto full = [&] { return s.open >= s.limits.max_open || s.waiting.size() >= s.limits.max_waiting; };
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (full()) {
    // Those still closing are bounded too, so a flood cannot pile up half-closed ones.
    if (!s.waiting.empty() && s.closing < s.limits.max_closing) {
      // With max_waiting 2 and two waiting, this leaves one waiting and one closing, so the next
      // check passes if open is below max_open.
      s.close_oldest_waiting();
      continue;
    }
    // The limits are tested again after a timeout, since a place may come back just as the
    // deadline passes.
    if (s.given_back.wait_until(lock, deadline) == std::cv_status::timeout && full()) return std::nullopt;
  }
  s.waiting.push_back(node);
  node->position = std::prev(s.waiting.end());
  ++s.open;
  return Ticket(state_, std::move(node));
}

void ConnectionGate::close_waiting() {
  std::lock_guard lock(state_->mutex);
  while (!state_->waiting.empty()) state_->close_oldest_waiting();
}

std::size_t ConnectionGate::open() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

std::size_t ConnectionGate::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size();
}

}  // namespace zuvo::loopback
