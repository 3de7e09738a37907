// The program's one window, labelled "main": undecorated, coloured by the theme, placed by the
// placement rules, showing the bridge's page. It remembers its normal bounds in its WindowState on every
// move and resize, and ends the program when it is destroyed. Every method runs on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <chrono>
#include <vector>

#include "runtime/app_handle.hpp"
#include "window/caret_hold.hpp"
#include "window/handed_keys.hpp"
#include "window/page_view.hpp"
#include "window/placement.hpp"
#include "window/window_bounds.hpp"
#include "window/window_state.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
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
  // Whether a page listens for a broadcast event now; a close goes to the page only when it does.
  std::function<bool(std::string_view event)> page_listens;
};

class MainWindow {
 public:
  static std::shared_ptr<MainWindow> create(std::weak_ptr<App> app, std::weak_ptr<WindowState> state,
                                            const MainWindowOptions& options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // False once the window was destroyed.
  bool alive() const { return window_ != nullptr; }
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // The key presses handed to the page since it loaded, and how many of them went before the last
  // pointer press it was handed.
  const HandedKeys& handed_keys() const { return handed_keys_; }

  void set_zoom(double factor);
  // Hides the web view's tooltip; it shows again once the pointer reaches an element with another one.
  void hide_tooltip();
  // The page's caret is not seen (see CaretHold): it stops blinking until the user's next input.
  void hold_caret() { caret_hold_.hold(); }
  void release_caret() { caret_hold_.release(); }
  bool caret_held() const { return caret_hold_.held(); }
  bool is_minimized() const;
  // Shows the window again, unminimised, taking the focus only when `take_focus`.
  void bring_back(bool take_focus);
  void hide();
  // As the user's close: a page that listens for the close-requested event gets it and decides;
  // otherwise (no page yet, an error screen, a page that failed) the window goes.
  void request_close();
  void destroy();

 private:
  MainWindow(std::weak_ptr<App> app, std::weak_ptr<WindowState> state, GtkWindow* window, WebKitWebView* view,
             std::function<bool(std::string_view)> page_listens);
  void remember_bounds();
  void connect_signals();

  // Whether the page took the close over (it listens and got the close-requested event).
  bool offer_close_to_page();
  // A web process that ended by itself leaves a blank window: the page loads again.
  void recover_page();
  friend struct MainWindowSignals;

  std::weak_ptr<App> app_;
  std::weak_ptr<WindowState> state_;
  GtkWindow* window_;
  WebKitWebView* view_;
  std::function<bool(std::string_view)> page_listens_;
  std::vector<std::chrono::steady_clock::time_point> page_crashes_;
  HandedKeys handed_keys_;
  CaretHold caret_hold_;
  // The event from the display GTK is dispatching now, if any.
  GdkEvent* from_display_ = nullptr;
  int last_width_ = -1;
  int last_height_ = -1;
};

}  // namespace zuvo::window
