// The notification-area icon of background mode (StatusNotifierItem through
// libayatana-appindicator): its title and the menu's first line say what runs; the menu brings the
// window back or asks the page to quit. Made, changed and dropped on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _AppIndicator AppIndicator;

namespace zuvo::background {

// Whether a tray host listens on the session bus (a StatusNotifierWatcher). Without one an icon
// would be invisible and a hidden window could not be brought back from it.
bool tray_host_available();

class TrayIcon {
 public:
  struct Actions {
    std::function<void()> open;
    std::function<void()> quit;
  };
  static std::shared_ptr<TrayIcon> create(const std::string& tooltip, Actions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Rewrites the title and the menu's first line.
  void set_tooltip(const std::string& tooltip);

 private:
  explicit TrayIcon(Actions actions) : actions_(std::move(actions)) {}
  friend struct TrayMenuSignals;

  Actions actions_;
  AppIndicator* indicator_ = nullptr;
};

}  // namespace zuvo::background
