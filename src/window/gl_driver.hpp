// Which GL driver the window's display renders with, so the page is composited on the CPU where
// GL itself would only be the CPU drawing through a software rasteriser (Mesa's llvmpipe under
// Xvfb, a virtual machine or a remote X display): compositing through it costs far more memory and
// CPU than WebKit drawing the page directly.
#pragma once

#include <string_view>

namespace zuvo::window {

enum class GlDriverKind { Hardware, Software, Unavailable };

// The kind of the driver Mesa names for its display: "swrast" and "kms_swrast" draw on the CPU.
GlDriverKind gl_driver_kind(std::string_view driver_name);

// The kind of GL on GTK's default display. A display EGL cannot open is Unavailable; a driver that
// does not name itself (EGL other than Mesa's, such as NVIDIA's) is taken for Hardware.
GlDriverKind default_display_gl();

}  // namespace zuvo::window
