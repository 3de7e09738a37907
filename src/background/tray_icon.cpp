/*
 * Shows the tray icon through AppIndicator with a GTK menu. create makes the indicator and lets
 * set_tooltip build the first menu; each later tooltip replaces that menu. Clicks travel through
 * TrayMenuSignals to the stored actions, with the icon's raw pointer as signal data.
 */
#include "background/tray_icon.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "background/tray_text.hpp"

namespace zuvo::background {

namespace {

GtkWidget* menu_item(GtkWidget* menu, const char* label) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

}  // namespace

// GTK calls plain functions, so these static ones recover the icon from the data pointer; an empty
// action is ignored.
struct TrayMenuSignals {
  static void open(GtkMenuItem*, gpointer data) {
    if (auto& action = static_cast<TrayIcon*>(data)->actions_.open) action();
  }
  static void quit(GtkMenuItem*, gpointer data) {
    if (auto& action = static_cast<TrayIcon*>(data)->actions_.quit) action();
  }
};

bool tray_host_available() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // Blocks the caller for up to 2000 ms; a failed or timed-out call gives no reply and counts as
  // no host.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

std::shared_ptr<TrayIcon> TrayIcon::create(const std::string& tooltip, Actions actions) {
  // The constructor is private, so std::make_shared could not reach it.
  auto icon = std::shared_ptr<TrayIcon>(new TrayIcon(std::move(actions)));
  icon->indicator_ = app_indicator_new(kTrayIconId, "utilities-terminal", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_status(icon->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  icon->set_tooltip(tooltip);
  return icon;
}

TrayIcon::~TrayIcon() {
  // Null until create has assigned it.
  if (!indicator_) return;
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(indicator_);
}

void TrayIcon::set_tooltip(const std::string& tooltip) {
  app_indicator_set_title(indicator_, tooltip.c_str());
  // A fresh menu each time: the first line is the status and cannot be clicked.
  GtkWidget* menu = gtk_menu_new();
  gtk_widget_set_sensitive(menu_item(menu, tooltip.c_str()), FALSE);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  // Kept in a variable because it also becomes the middle-click target below.
  GtkWidget* open = menu_item(menu, kOpenItem);
  g_signal_connect(open, "activate", G_CALLBACK(TrayMenuSignals::open), this);
  g_signal_connect(menu_item(menu, kQuitItem), "activate", G_CALLBACK(TrayMenuSignals::quit), this);
  gtk_widget_show_all(menu);
  // Must precede the next call: AppIndicator accepts as secondary target only an item of its
  // current menu.
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  // Tray hosts give the left click to the menu; the secondary (middle) click opens the window.
  app_indicator_set_secondary_activate_target(indicator_, open);
}

}  // namespace zuvo::background
