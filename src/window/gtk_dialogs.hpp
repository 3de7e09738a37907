// Native questions and file pickers as GTK dialogs on the main thread.
#pragma once

#include <memory>
#include <thread>

#include "runtime/app_handle.hpp"
#include "runtime/dialogs.hpp"
#include "runtime/framework_host.hpp"

typedef struct _GtkWindow GtkWindow;

namespace zuvo::window {

// The message boxes of start-up (the database's fresh-start offer) and later ones. A call from
// another thread is carried to the main thread and waits for the answer.
class GtkDialogs final : public DialogHost {
 public:
  // Made on the main thread.
  explicit GtkDialogs(std::weak_ptr<App> app) : app_(std::move(app)), main_thread_(std::this_thread::get_id()) {}
  bool message_box(const std::string& text, bool ask) override;

 private:
  std::weak_ptr<App> app_;
  std::thread::id main_thread_;
};

// File pickers over `parent` (may be null); `done` gets the answer once, on the main thread.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, FrameworkHost::OpenDone done);
void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, FrameworkHost::SaveDone done);

}  // namespace zuvo::window
