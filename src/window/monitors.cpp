/*
 * Asks GDK for each monitor's area and scale and converts the areas to physical pixels for the
 * placement rules.
 */
#include "window/monitors.hpp"

#include <gtk/gtk.h>

namespace zuvo::window {

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  GdkRectangle primary{};
  GdkMonitor* primary_monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor; none in the list is then marked as primary.
  if (primary_monitor) gdk_monitor_get_geometry(primary_monitor, &primary);
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    // GDK gives application pixels; the saved bounds and the rules work in physical ones.
    bool is_primary = primary_monitor && area.x == primary.x && area.y == primary.y &&
                      area.width == primary.width && area.height == primary.height;
    // An area of 1920 x 1080 at x 1920 with scale 2 becomes 3840 x 2160 at x 3840.
    monitors.push_back({area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
                        static_cast<std::uint32_t>(area.height * scale), static_cast<double>(scale), is_primary});
  }
  return monitors;
}

}  // namespace zuvo::window
