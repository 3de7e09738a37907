/*
 * Builds the main window around the page's web view and turns GTK's signals into the object's
 * state. The window is placed and given its view first, then the signals are connected, and only
 * then is it shown, so the first size and state events are not missed. From there the handlers
 * keep the remembered bounds and key counts current, offer a close to the page and reload a page
 * whose process ended. The destroy handler clears both widget pointers, which is why methods test
 * them before calling GTK.
 */
#include "window/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include "runtime/framework_host.hpp"
#include "window/monitors.hpp"
#include "window/steady_caret.hpp"

namespace zuvo::window {

namespace {

// The colour parts stay in 0 to 255, while CSS wants alpha in 0 to 1: an alpha of 51 is divided
// down to 0.2.
void paint_background(GtkWindow* window, Theme theme) {
  Rgba c = theme_background(theme);
  std::string css = "window { background-color: rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                    std::to_string(c.b) + "," + std::to_string(c.a / 255.0) + "); }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference, so the provider lives on with the window.
  g_object_unref(provider);
}

void place(GtkWindow* window, const Placement& placement) {
  gtk_window_set_default_size(window, static_cast<int>(std::lround(placement.width)),
                              static_cast<int>(std::lround(placement.height)));
  // A position needs both coordinates; with either one missing the window is centred.
  if (placement.x && placement.y) {
    gtk_window_move(window, static_cast<int>(std::lround(*placement.x)), static_cast<int>(std::lround(*placement.y)));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  // Size and position are set before this, so a window that starts maximized has normal bounds to
  // return to.
  if (placement.maximized) gtk_window_maximize(window);
}

}  // namespace

// GTK's callbacks; each gets the window object as its user data.
struct MainWindowSignals {
  // GTK sends this for moves as well as resizes. Both update the remembered bounds, but the page
  // hears only of a new size, in physical pixels: 960 x 600 at scale 2 is sent as 1920 x 1200. The
  // last size starts at -1, so the first event counts as a change.
  static gboolean configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->remember_bounds();
    if (event->width != self->last_width_ || event->height != self->last_height_) {
      self->last_width_ = event->width;
      self->last_height_ = event->height;
      if (auto app = self->app_.lock()) {
        int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
        app->emit(kWindowResizedEvent, {{"width", event->width * scale}, {"height", event->height * scale}});
      }
    }
    return FALSE;
  }

  static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED)) {
      static_cast<MainWindow*>(data)->remember_bounds();
    }
    return FALSE;
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    // True stops GTK's default handling, which would destroy the window, and leaves the decision
    // to the page. False lets the window go.
    return static_cast<MainWindow*>(data)->offer_close_to_page();
  }

  static void destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Cleared before the exit request, so that code it reaches already finds the window gone, and
    // the destructor does not destroy it twice.
    self->window_ = nullptr;
    self->view_ = nullptr;
    // The window is gone for good: the program ends as after a quit.
    if (auto app = self->app_.lock()) app->request_exit(0);
  }

  // Every event from the display passes here on its way to GTK. The view hands a key its page left
  // unhandled back to GTK as a copy dispatched straight, never through here, so a press counts once.
  static void from_display(GdkEvent* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Before the page gets the event, so that the field it reaches blinks again.
    if (CaretHold::is_user_input(event)) self->caret_hold_.release();
    // GTK can run a nested main loop while handling an event, which brings another event through
    // here. The outer one is put back afterwards, so that it is still recognised.
    GdkEvent* outer = self->from_display_;
    self->from_display_ = event;
    gtk_main_do_event(event);
    self->from_display_ = outer;
  }

  // GTK's own handling, which gets the display's events straight again once the window goes.
  static void to_gtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

  static gboolean key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Addresses are compared, not contents: a copy of the same key press has another address and
    // is not counted.
    if (reinterpret_cast<GdkEvent*>(event) == self->from_display_) self->handed_keys_.key();
    return FALSE;
  }

  static gboolean button_press(GtkWidget*, GdkEventButton*, gpointer data) {
    static_cast<MainWindow*>(data)->handed_keys_.press();
    return FALSE;
  }

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Until the commit the old page is still the one taking keys, so a load that has merely
    // started must not reset the counts.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(data)->handed_keys_.restart();
  }

  static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    // A process the program itself ended through WebKit's API is not a crash and brings no reload.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) static_cast<MainWindow*>(data)->recover_page();
  }
};

MainWindow::MainWindow(std::weak_ptr<App> app, std::weak_ptr<WindowState> state, GtkWindow* window,
                       WebKitWebView* view, std::function<bool(std::string_view)> page_listens)
    : app_(std::move(app)),
      state_(std::move(state)),
      window_(window),
      view_(view),
      page_listens_(std::move(page_listens)),
      caret_hold_(gtk_settings_get_default()) {}

std::shared_ptr<MainWindow> MainWindow::create(std::weak_ptr<App> app, std::weak_ptr<WindowState> state,
                                               const MainWindowOptions& options) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window), kMainWindowLabel);
  gtk_window_set_role(window, kMainWindowLabel);
  gtk_window_set_title(window, kProductTitle);
  gtk_window_set_decorated(window, FALSE);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  paint_background(window, options.page.theme);
  gtk_window_set_focus_on_map(window, options.take_focus);

  std::optional<std::string_view> request;
  if (options.monitor_request) request = *options.monitor_request;
  place(window, choose_placement(list_monitors(), request, options.saved_bounds));

  hold_caret_steady(gtk_settings_get_default());
  WebKitWebView* view = create_page_view(options.page);
  // The container takes over the new view's floating reference, so destroying the window destroys
  // the view too.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The constructor is private, so std::make_shared could not call it.
  auto self = std::shared_ptr<MainWindow>(new MainWindow(std::move(app), std::move(state), window, view, options.page_listens));
  self->connect_signals();
  gtk_widget_show_all(GTK_WIDGET(window));
  if (options.take_focus) gtk_widget_grab_focus(GTK_WIDGET(view));
  return self;
}

MainWindow::~MainWindow() {
  // The event handler holds a plain pointer to this object, so it is replaced even when the window
  // has already gone.
  gdk_event_handler_set(MainWindowSignals::to_gtk, nullptr, nullptr);
  if (!window_) return;
  // Disconnected before the widget is destroyed: otherwise the destroy handler would run and ask
  // the program to exit.
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::connect_signals() {
  g_signal_connect(window_, "configure-event", G_CALLBACK(MainWindowSignals::configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(MainWindowSignals::window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(MainWindowSignals::delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(MainWindowSignals::destroy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(MainWindowSignals::web_process_terminated), this);
  // Keys the window takes itself (accelerators) never reach the view's handler and do not count.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(MainWindowSignals::key_press), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(MainWindowSignals::button_press), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(MainWindowSignals::load_changed), this);
  gdk_event_handler_set(MainWindowSignals::from_display, this, nullptr);
}

bool MainWindow::is_minimized() const {
  if (!window_) return false;
  // There is no GdkWindow until the widget is realized; the window then counts as not minimised.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
}

void MainWindow::remember_bounds() {
  auto state = state_.lock();
  if (!window_ || !state) return;
  std::lock_guard lock(state->bounds_lock);
  if (is_minimized()) return;  // a minimised window's place is never remembered
  if (gtk_window_is_maximized(window_)) {
    // Keep the normal bounds to restore to; with none remembered there is nothing to mark.
    if (state->bounds) state->bounds->maximized = true;
    return;
  }
  // Bounds are kept in physical pixels: a window at 100, 50 sized 960 x 600 is stored at scale 2
  // as 200, 100 and 1920 x 1200. Storing them also clears the maximized mark.
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  if (width <= 0 || height <= 0) return;
  state->bounds = WindowBounds{x * scale, y * scale, static_cast<std::uint32_t>(width * scale),
                                      static_cast<std::uint32_t>(height * scale), false};
}

bool MainWindow::offer_close_to_page() {
  auto app = app_.lock();
  // With no app, no callback or no listener the answer is false, so the close goes ahead instead
  // of waiting on a page that would not hear it.
  if (!app || !page_listens_ || !page_listens_(kWindowCloseRequestedEvent)) return false;
  app->emit(kWindowCloseRequestedEvent, nullptr);
  return true;
}

void MainWindow::recover_page() {
  // A page that takes its process down as it loads would otherwise reload without end.
  constexpr auto kWindow = std::chrono::minutes(1);
  constexpr std::size_t kMostReloads = 3;
  auto now = std::chrono::steady_clock::now();
  // Only reloads of the last minute count. After crashes at 0, 10 and 20 s, one at 30 s brings no
  // reload and is not recorded; one at 61 s does, as the first has dropped out.
  std::erase_if(page_crashes_, [&](auto at) { return now - at > kWindow; });
  if (!view_ || page_crashes_.size() >= kMostReloads) return;
  page_crashes_.push_back(now);
  webkit_web_view_reload(view_);
}

void MainWindow::set_zoom(double factor) {
  if (view_) webkit_web_view_set_zoom_level(view_, factor);
}

void MainWindow::hide_tooltip() {
  // The web view turns its tooltip on again when the text under the pointer changes. A tooltip
  // already up stays until GTK asks again, which it then does for no tooltip.
  if (!view_) return;
  gtk_widget_set_has_tooltip(GTK_WIDGET(view_), FALSE);
  gtk_widget_trigger_tooltip_query(GTK_WIDGET(view_));
}

void MainWindow::bring_back(bool take_focus) {
  if (!window_) return;
  // Set before the window is shown, because the hint is read when it is mapped; it replaces the
  // choice made at creation.
  gtk_window_set_focus_on_map(window_, take_focus);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  if (take_focus) gtk_window_present(window_);
}

void MainWindow::hide() {
  if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::request_close() {
  if (window_ && !offer_close_to_page()) destroy();
}

void MainWindow::destroy() {
  // Unlike the destructor, this leaves the signals connected, so the destroy handler clears the
  // pointers and requests the exit.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace zuvo::window
