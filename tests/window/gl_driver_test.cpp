#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "window/display_child.hpp"
#include "window/gl_driver.hpp"
#include "window/page_view.hpp"

namespace zuvo::window {
namespace {

TEST(GlDriver, MesasSoftwareRasterisersAreTheOnlySoftwareDrivers) {
  struct Case {
    const char* name;
    GlDriverKind kind;
  };
  const Case cases[] = {
      {"swrast", GlDriverKind::Software},      // llvmpipe or softpipe through DRI
      {"kms_swrast", GlDriverKind::Software},  // the same on a KMS device without a GPU driver
      {"iris", GlDriverKind::Hardware},       {"radeonsi", GlDriverKind::Hardware},
      {"nouveau", GlDriverKind::Hardware},    {"virtio_gpu", GlDriverKind::Hardware},
      {"swrast2", GlDriverKind::Hardware},    {"", GlDriverKind::Hardware},
  };
  for (const auto& c : cases) EXPECT_EQ(gl_driver_kind(c.name), c.kind) << c.name;
}

// Xvfb offers GL only through Mesa's software rasteriser, so a window there composites on the CPU;
// a page view told so asks WebKit for no GL compositing, and one that is not keeps WebKit's choice.
TEST(GlDriver, XvfbDrawsInSoftwareAndThePageIsThenCompositedOnTheCpu) {
  auto xvfb = testing::Xvfb::start();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not available";
  int code = testing::run_on_display(xvfb->display(), [] {
    ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    CHILD_CHECK(default_display_gl() == GlDriverKind::Software, "Xvfb's GL is taken for software");
    auto policy_of = [](bool composite_with_gl) {
      PageOptions options;
      options.origin = "http://127.0.0.1:9";
      options.composite_with_gl = composite_with_gl;
      WebKitWebView* view = create_page_view(options);
      g_object_ref_sink(view);
      auto policy = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view));
      g_object_unref(view);
      return policy;
    };
    CHILD_CHECK(policy_of(false) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "no GL compositing when told");
    CHILD_CHECK(policy_of(true) != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "WebKit's own policy otherwise");
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zuvo::window
