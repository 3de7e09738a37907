// Maps a command name to its wrapper, runs it on the main thread or the runtime, and answers once.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>

#include "commands/command_table.hpp"
#include "commands/context.hpp"
#include "commands/reply.hpp"

namespace zuvo::commands {

using Handler = Reply (*)(CommandContext&);

struct Binding {
  std::string_view name;
  Handler handler;
};

using Responder = std::function<void(Reply)>;

// Threads a caller lends to asynchronous commands: while one is free, such a command runs on the
// thread that delivered it instead of waking a runtime thread for it. A caller that lends fewer
// threads than it has always keeps one for its own work, however long the commands take.
class InlineSlots {
 public:
  explicit InlineSlots(unsigned count) : free_(count) {}
  bool try_take();
  void give_back() { free_.fetch_add(1); }

 private:
  std::atomic<unsigned> free_;
};

class Dispatcher {
 public:
  // `bindings` name the wrappers of the subsystems that exist; every name must be in the table.
  Dispatcher(std::shared_ptr<App> app, std::span<const Binding> bindings);

  // False when the name is not a command of this build; the caller then answers
  // "Command {} not found". Otherwise `respond` is called exactly once, maybe on another thread.
  // With `slots`, an asynchronous command may run (and answer) before invoke returns.
  bool invoke(Invocation invocation, Responder respond, InlineSlots* slots = nullptr);

  // Runs a wrapper on the calling thread (decoding included); whatever it throws answers Internal.
  static Reply run_handler(const std::shared_ptr<App>& app, Handler handler, const Invocation& invocation);

  bool is_bound(std::string_view name) const;

 private:
  std::shared_ptr<App> app_;
  std::array<Handler, kCommandCount> handlers_{};
};

// Every wrapper of every subsystem that is built, in one list.
std::span<const Binding> all_bindings();

// "Command {} not found": the answer for a name that is not handled.
std::string not_found_text(std::string_view name);

}  // namespace zuvo::commands
