// The framework operations a page may call as "plugin:<plugin>|<command>": the grants of window
// "main" (window controls, events, the open and save dialogs, the app's name and version). A name
// outside the grants is refused with "Command <name> not allowed by ACL"; a granted one that this
// program has no use for answers that it is not supported. Window and dialog operations run on the
// main thread through the FrameworkHost; without one (headless) they answer that there is no window.
//
// Arguments follow the framework's client: {"label": "main", "value": ...} for window setters,
// {"event", "payload"} for emit (emit_to also takes "target"), {"options": {...}} for the dialogs
// with title, defaultPath, filters [{name, extensions}], directory and multiple. Event listen and
// unlisten travel over the page's socket (see wire.hpp), where the subscription lives.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "bridge/page_hub.hpp"
#include "commands/dispatcher.hpp"
#include "runtime/app_handle.hpp"
#include "runtime/framework_host.hpp"

namespace zuvo::bridge {

bool is_framework_command(std::string_view name);
// Whether window "main" holds a grant for the command key.
bool framework_command_granted(std::string_view name);

class FrameworkOps {
 public:
  // `test_operations` adds "plugin:zuvo-test|channel_burst", which end-to-end tests use to load a
  // channel from several threads; never enabled outside them.
  FrameworkOps(std::shared_ptr<App> app, std::shared_ptr<PageHub> hub, bool test_operations);

  void set_host(std::shared_ptr<FrameworkHost> host);
  // Answers through `respond` exactly once, perhaps on another thread.
  void invoke(const commands::Invocation& invocation, commands::Responder respond);

 private:
  std::shared_ptr<FrameworkHost> host() const;
  void window_op(const commands::Invocation& invocation, commands::Responder respond);
  void dialog_op(const commands::Invocation& invocation, commands::Responder respond);
  void channel_burst(const commands::Invocation& invocation, commands::Responder respond);

  std::shared_ptr<App> app_;
  std::shared_ptr<PageHub> hub_;
  bool test_operations_;
  mutable std::mutex mutex_;
  std::shared_ptr<FrameworkHost> host_;
};

}  // namespace zuvo::bridge
