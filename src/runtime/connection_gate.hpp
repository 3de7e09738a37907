// Admission to a loopback server under a flood of idle connections. A connection that has not yet
// proved itself (shown the key or token, or sent its first request) is "waiting"; when a new one
// finds the waiting ones at their cap, or every place taken, the oldest waiting one is closed to
// make room. A client that speaks at once, as the program's own pages and agents do, therefore
// always gets in, however many silent connections another local process holds open.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace zuvo::loopback {

// The patience of a server whose accept thread is its own: under a flood of silent connections the
// ones it closed to make room end within it, so a client that speaks at once still gets a place.
inline constexpr std::chrono::milliseconds kOwnAcceptGatePatience{1000};

class ConnectionGate {
 public:
  struct Limits {
    std::size_t max_open;     // waiting and proved together
    std::size_t max_waiting;
    std::size_t max_closing;  // closed to make room but not yet given back
  };
  // Closes the connection from any thread. Called with the gate locked: it must not block, and
  // must not drop the last reference to anything that holds the connection's ticket.
  using Close = std::function<void()>;

 private:
  enum class Stage { Waiting, Passed, Closed };
  struct Node {
    Close close;
    Stage stage = Stage::Waiting;
    std::list<std::shared_ptr<Node>>::iterator position;
  };
  struct State {
    explicit State(Limits l) : limits(l) {}
    const Limits limits;
    mutable std::mutex mutex;
    std::condition_variable given_back;
    std::list<std::shared_ptr<Node>> waiting;  // oldest first
    std::size_t open = 0;
    std::size_t closing = 0;
    // Under the mutex; the waiting list must not be empty.
    void close_oldest_waiting();
  };

 public:
  // One connection's place; given back when destroyed. A server destroys it before it closes the
  // connection's socket, so a Close that names the socket never meets a reused descriptor.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept = default;
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();
    // The connection proved itself and is no longer closed to make room. False when it already was.
    bool pass();
    // The connection changed hands and closes another way from now on. False when it was already
    // closed to make room (the new owner then closes it itself).
    bool set_close(Close close);

   private:
    friend class ConnectionGate;
    Ticket(std::shared_ptr<State> state, std::shared_ptr<Node> node) : state_(std::move(state)), node_(std::move(node)) {}
    std::shared_ptr<State> state_;
    std::shared_ptr<Node> node_;
  };

  explicit ConnectionGate(Limits limits) : state_(std::make_shared<State>(limits)) {}

  // A ticket for a new connection, after closing the oldest waiting one where that makes room;
  // none when proved connections (or ones still closing) hold every place for all of `patience`.
  // A server with a thread of its own for accepting waits a little: the ones it closed end at once.
  std::optional<Ticket> enter(Close close, std::chrono::milliseconds patience = {});

  // Closes every connection still waiting, as when making room: for a server that stops.
  void close_waiting();

  std::size_t open() const;
  std::size_t waiting() const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zuvo::loopback
