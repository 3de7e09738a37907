#include "window/gl_driver.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <array>

namespace zuvo::window {

namespace {

bool has_extension(const char* list, std::string_view name) {
  if (!list) return false;
  for (std::string_view rest = list; !rest.empty();) {
    size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// The EGL display of GTK's own display connection: the one WebKit's compositor would use.
EGLDisplay native_egl_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return EGL_NO_DISPLAY;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
#endif
  return EGL_NO_DISPLAY;
}

}  // namespace

GlDriverKind gl_driver_kind(std::string_view driver_name) {
  constexpr std::array<std::string_view, 2> kSoftware{"swrast", "kms_swrast"};
  for (std::string_view name : kSoftware)
    if (driver_name == name) return GlDriverKind::Software;
  return GlDriverKind::Hardware;
}

GlDriverKind default_display_gl() {
  EGLDisplay display = native_egl_display();
  if (display == EGL_NO_DISPLAY) return GlDriverKind::Unavailable;
  if (!eglInitialize(display, nullptr, nullptr)) return GlDriverKind::Unavailable;
  GlDriverKind kind = GlDriverKind::Hardware;
  using DriverName = const char* (*)(EGLDisplay);
  auto driver_name = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
  if (driver_name && has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
    if (const char* name = driver_name(display)) kind = gl_driver_kind(name);
  }
  // Left initialised: EGL keeps one display per native display in the process, which WebKit's
  // compositor then shares (terminating it would end theirs too), and its driver is loaded once.
  return kind;
}

}  // namespace zuvo::window
