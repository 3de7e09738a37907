#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "window/theme.hpp"
#include "window/zoom.hpp"

namespace zuvo::window {
namespace {

TEST(WindowZoom, LevelsAreClampedAndOnlyNumbersCount) {
  struct Case {
    double level;
    double factor;
  };
  const Case cases[] = {
      {0, 1},
      {10, std::pow(1.2, 6)},
      {6, std::pow(1.2, 6)},
      {-5, std::pow(1.2, -3)},
      {1.5, 1.3145341380123987},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 1},
      {-std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(zoom_factor(c.level), c.factor) << c.level;

  struct StartCase {
    const char* scope;
    double factor;
  };
  const StartCase starts[] = {
      {R"({"window.zoomLevel":9})", std::pow(1.2, 6)},
      {R"({"window.zoomLevel":-5})", std::pow(1.2, -3)},
      {R"({"window.zoomLevel":0.5})", std::pow(1.2, 0.5)},
      {R"({"window.zoomLevel":"2"})", 1},
      {R"({"window.zoomLevel":null})", 1},
      {R"({})", 1},
      {R"([])", 1},
  };
  for (const auto& c : starts) {
    EXPECT_DOUBLE_EQ(startup_zoom_factor(nlohmann::json::parse(c.scope)), c.factor) << c.scope;
  }
}

TEST(WindowTheme, SettingPicksColourAndStartScript) {
  struct Case {
    const char* scope;
    Theme theme;
    std::uint8_t grey;
  };
  const Case cases[] = {
      {R"({"workbench.theme":"zuvo-light"})", Theme::Light, 248},
      {R"({"workbench.theme":"zuvo-contrast"})", Theme::Contrast, 0},
      {R"({"workbench.theme":"zuvo-dark"})", Theme::Dark, 24},
      {R"({"workbench.theme":"ZUVO-LIGHT"})", Theme::Dark, 24},
      {R"({"workbench.theme":7})", Theme::Dark, 24},
      {R"({})", Theme::Dark, 24},
  };
  for (const auto& c : cases) {
    Theme theme = theme_from_user_scope(nlohmann::json::parse(c.scope));
    EXPECT_EQ(theme, c.theme) << c.scope;
    Rgba colour = theme_background(theme);
    EXPECT_EQ(colour.r, c.grey);
    EXPECT_EQ(colour.g, c.grey);
    EXPECT_EQ(colour.b, c.grey);
    EXPECT_EQ(colour.a, 255);
  }
  std::string script = theme_start_script(Theme::Light);
  EXPECT_TRUE(script.starts_with("(function(t){var d=document;")) << script;
  EXPECT_TRUE(script.ends_with("})('zuvo-light');")) << script;
}

}  // namespace
}  // namespace zuvo::window
