// The program's one window, labelled "main": undecorated, coloured by the theme, placed by the
// placement rules, showing the bridge's page. It remembers its normal bounds in AppState on every
// move and resize, and ends the program when it is destroyed. Every method runs on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "window/page_view.hpp"
#include "window/placement.hpp"
#include "window/window_bounds.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace zuvo::window {

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kProductTitle = "ZUVOFORGE";
inline constexpr int kMinWidth = 960;
inline constexpr int kMinHeight = 600;

struct MainWindowOptions {
  PageOptions page;
  std::optional<WindowBounds> saved_bounds;
  std::optional<std::string> monitor_request;  // ZUVO_MONITOR
  bool take_focus = true;                      // false when ZUVO_BACKGROUND is "1"
};

class MainWindow {
 public:
  static std::shared_ptr<MainWindow> create(std::weak_ptr<App> app, const MainWindowOptions& options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // False once the window was destroyed.
  bool alive() const { return window_ != nullptr; }
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void set_zoom(double factor);
  bool is_minimized() const;
  // Shows the window again, unminimised, taking the focus only when `take_focus`.
  void bring_back(bool take_focus);
  void hide();
  // As the user's close: the page decides when it has loaded (it gets the close-requested event);
  // otherwise the window goes.
  void request_close();
  void destroy();

 private:
  MainWindow(std::weak_ptr<App> app, GtkWindow* window, WebKitWebView* view);
  void remember_bounds();
  void connect_signals();

  // Whether the page took the close over (it was loaded and got the close-requested event).
  bool offer_close_to_page();
  friend struct MainWindowSignals;

  std::weak_ptr<App> app_;
  GtkWindow* window_;
  WebKitWebView* view_;
  bool page_loaded_ = false;
  int last_width_ = -1;
  int last_height_ = -1;
};

}  // namespace zuvo::window
