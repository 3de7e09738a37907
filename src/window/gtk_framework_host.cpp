/*
 * Carries out the page's window requests as GTK calls on the main window. The host shares
 * ownership of the MainWindow but asks it for the GtkWindow anew each time, since that pointer
 * turns null once the window is destroyed. Late calls then do nothing, or answer false or an empty
 * title. Closing, destroying and hiding go through MainWindow, so that its own steps run.
 */
#include "window/gtk_framework_host.hpp"

#include <gtk/gtk.h>

#include "common/text.hpp"
#include "window/gtk_dialogs.hpp"

namespace zuvo::window {

namespace {

// SouthWest shares the return after the switch, so a value outside the enum also gives the
// south-west edge.
GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::SouthWest: break;
  }
  return GDK_WINDOW_EDGE_SOUTH_WEST;
}

// Where the pointer is now, for a drag that the page starts on a button press.
bool pointer_position(GtkWindow* window, int& x, int& y) {
  // A display may have no seat, or a seat no pointer. The answer is then false, x and y stay
  // untouched, and the callers start no drag.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  // These coordinates are relative to the root window, as GTK's begin-drag calls expect.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return true;
}

class GtkFrameworkHost final : public FrameworkHost {
 public:
  explicit GtkFrameworkHost(std::shared_ptr<MainWindow> window) : window_(std::move(window)) {}

  void minimize() override { if (auto w = gtk()) gtk_window_iconify(w); }
  void maximize() override { if (auto w = gtk()) gtk_window_maximize(w); }
  void unmaximize() override { if (auto w = gtk()) gtk_window_unmaximize(w); }
  void toggle_maximize() override { is_maximized() ? unmaximize() : maximize(); }
  bool is_maximized() override { auto w = gtk(); return w && gtk_window_is_maximized(w); }
  bool is_minimized() override { return window_->is_minimized(); }
  bool is_focused() override { auto w = gtk(); return w && gtk_window_is_active(w); }
  bool is_visible() override { auto w = gtk(); return w && gtk_widget_get_visible(GTK_WIDGET(w)); }
  // The page may keep the window open here: request_close offers it the close first, while destroy
  // skips that offer.
  void close() override { window_->request_close(); }
  void destroy() override { window_->destroy(); }

  void start_dragging() override {
    int x = 0, y = 0;
    if (auto w = gtk(); w && pointer_position(w, x, y)) {
      // The time is that of the event GTK is handling now, or GDK_CURRENT_TIME when there is none.
      gtk_window_begin_move_drag(w, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    }
  }
  void start_resize_dragging(ResizeEdge edge) override {
    int x = 0, y = 0;
    if (auto w = gtk(); w && pointer_position(w, x, y)) {
      gtk_window_begin_resize_drag(w, gdk_edge(edge), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    }
  }

  // The title carries file names: their control characters would reach the window manager as is.
  void set_title(const std::string& title) override {
    if (auto w = gtk()) gtk_window_set_title(w, without_controls(title).c_str());
  }
  std::string title() override {
    auto w = gtk();
    // GTK keeps ownership of this text and gives null for a window without a title, which
    // std::string cannot be built from.
    const char* text = w ? gtk_window_get_title(w) : nullptr;
    return text ? text : "";
  }
  void show() override { if (auto w = gtk()) gtk_widget_show(GTK_WIDGET(w)); }
  void hide() override { window_->hide(); }
  void set_focus() override { if (auto w = gtk()) gtk_window_present(w); }

  void open_dialog(const OpenDialogOptions& options, OpenDone done) override {
    show_open_dialog(gtk(), options, std::move(done));
  }
  void save_dialog(const SaveDialogOptions& options, SaveDone done) override {
    show_save_dialog(gtk(), options, std::move(done));
  }

 private:
  GtkWindow* gtk() const { return window_->gtk(); }
  std::shared_ptr<MainWindow> window_;
};

}  // namespace

std::shared_ptr<FrameworkHost> make_framework_host(std::shared_ptr<MainWindow> window) {
  return std::make_shared<GtkFrameworkHost>(std::move(window));
}

}  // namespace zuvo::window
