// Maps a command name to its wrapper, runs it on the main thread or the runtime, and answers once.
#pragma once

#include <array>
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

class Dispatcher {
 public:
  // `bindings` name the wrappers of the subsystems that exist; every name must be in the table.
  Dispatcher(std::shared_ptr<App> app, std::span<const Binding> bindings);

  // False when the name is not a command of this build; the caller then answers
  // "Command {} not found". Otherwise `respond` is called exactly once, maybe on another thread.
  bool invoke(Invocation invocation, Responder respond);

  // Runs a wrapper on the calling thread (decoding included).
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
