/*
 * Shows a path in the desktop's file manager, first by a D-Bus request that selects the item, then
 * by opening its parent folder. Each helper leaves a reason when it fails, and the final error
 * carries both. GLib errors are freed where they are read, and may be null even on failure.
 */
#include "filesystem/reveal.hpp"

#include <gio/gio.h>
#include <memory>

#include "workspace/paths.hpp"

namespace zuvo::filesystem {

namespace {

// g_filename_to_uri returns memory from GLib's allocator, which must go back through g_free.
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

// The D-Bus request; false with a reason when the bus or the service is not there.
bool show_items(const std::string& uri, std::string& reason) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    reason = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return false;
  }
  // The "^as" format reads strings up to a null pointer, so the array has to end with one.
  const gchar* uris[] = {uri.c_str(), nullptr};
  // This blocks until the reply comes or 5000 ms have passed; a null answer means failure.
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (answer) {
    g_variant_unref(answer);
    return true;
  }
  reason = error ? error->message : "no file manager";
  if (error) g_error_free(error);
  return false;
}

bool open_folder(const std::filesystem::path& folder, std::string& reason) {
  GError* error = nullptr;
  GText uri(g_filename_to_uri(folder.c_str(), nullptr, &error));
  // The launch runs only if the URI was made, so `error` is still null when it is passed a second
  // time, as GLib requires.
  if (uri && g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) return true;
  reason = error ? error->message : "no handler for folders";
  if (error) g_error_free(error);
  return false;
}

}  // namespace

Status reveal_in_file_manager(const std::filesystem::path& path) {
  GError* error = nullptr;
  GText uri(g_filename_to_uri(path.c_str(), nullptr, &error));
  std::string reason;
  // A path without a URI skips the request but still gets the folder fallback.
  if (!uri) {
    reason = error ? error->message : "not an absolute path";
    if (error) g_error_free(error);
  } else if (show_items(uri.get(), reason)) {
    return {};
  }
  std::string fallback_reason;
  if (open_folder(path.parent_path(), fallback_reason)) return {};
  return fail(CommandError::io(std::make_error_code(std::errc::io_error),
                               "could not reveal " + workspace::path_text(path) + ": " + reason + "; " +
                                   fallback_reason));
}

}  // namespace zuvo::filesystem
