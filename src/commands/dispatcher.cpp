#include "commands/dispatcher.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

#include "common/boost.hpp"

namespace zuvo::commands {

namespace {

// A wrapper or subsystem that throws still answers its command, once, here: Internal, with the
// reason logged because the page shows only the message.
Reply unexpected_failure(std::string_view command, std::string_view what) {
  std::cerr << "zuvo: command " << command << " failed: " << what << '\n';
  return Reply::error(CommandError::internal("background task failed: " + std::string(what)));
}

}  // namespace

Dispatcher::Dispatcher(std::shared_ptr<App> app, std::span<const Binding> bindings) : app_(std::move(app)) {
  for (const auto& binding : bindings) {
    auto index = command_index(binding.name);
    if (!index) throw std::logic_error("a wrapper is bound to an unknown command");
    handlers_[*index] = binding.handler;
  }
}

bool Dispatcher::is_bound(std::string_view name) const {
  auto index = command_index(name);
  return index && handlers_[*index];
}

Reply Dispatcher::run_handler(const std::shared_ptr<App>& app, Handler handler, const Invocation& invocation) {
  CommandContext context(app, invocation);
  try {
    return handler(context);
  } catch (const ArgsError& error) {
    return Reply::plain_failure(error.text);
  } catch (const std::exception& error) {
    return unexpected_failure(invocation.name, error.what());
  } catch (...) {
    return unexpected_failure(invocation.name, "unknown exception");
  }
}

bool InlineSlots::try_take() {
  unsigned free = free_.load();
  while (free > 0)
    if (free_.compare_exchange_weak(free, free - 1)) return true;
  return false;
}

bool Dispatcher::invoke(Invocation invocation, Responder respond, InlineSlots* slots) {
  auto index = command_index(invocation.name);
  if (!index || !handlers_[*index]) return false;
  Handler handler = handlers_[*index];
  if (command_table()[*index].main_thread) {
    app_->post_main([app = app_, handler, invocation = std::move(invocation), respond = std::move(respond)]() {
      respond(run_handler(app, handler, invocation));
    });
  } else if (slots && slots->try_take()) {
    // Waking a runtime thread costs more than a short command; a long one keeps only this thread.
    struct Return {
      InlineSlots* slots;
      ~Return() { slots->give_back(); }
    } give_back{slots};
    respond(run_handler(app_, handler, invocation));
  } else {
    boost::asio::post(app_->runtime(), [app = app_, handler, invocation = std::move(invocation), respond = std::move(respond)]() {
      respond(run_handler(app, handler, invocation));
    });
  }
  return true;
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace zuvo::commands
