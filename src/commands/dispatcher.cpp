#include "commands/dispatcher.hpp"

#include <stdexcept>

#include "common/boost.hpp"

namespace zuvo::commands {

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
  }
}

bool Dispatcher::invoke(Invocation invocation, Responder respond) {
  auto index = command_index(invocation.name);
  if (!index || !handlers_[*index]) return false;
  Handler handler = handlers_[*index];
  auto work = [app = app_, handler, invocation = std::move(invocation), respond = std::move(respond)]() {
    respond(run_handler(app, handler, invocation));
  };
  if (command_table()[*index].main_thread) {
    app_->post_main(std::move(work));
  } else {
    boost::asio::post(app_->runtime(), std::move(work));
  }
  return true;
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace zuvo::commands
