#include "window/placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::window {
namespace {

// A primary 1920 x 1080 monitor and a 2560 x 1440 one at scale 2 to its right.
const std::vector<Monitor> kTwo = {{0, 0, 1920, 1080, 1.0, true}, {1920, 0, 2560, 1440, 2.0, false}};

TEST(Placement, MonitorSelectionSavedBoundsAndFallbacks) {
  const Placement primary_centred{(1920 - 1440) / 2.0, (1080 - 900) / 2.0, 1440, 900, false};
  // Second monitor: 1280 x 720 logical, so 90 % = 1152 x 648, centred and offset by 1920 / 2.
  const Placement second_centred{(1280 - 1152) / 2.0 + 960, (720 - 648) / 2.0, 1152, 648, false};
  const WindowBounds on_second{2000, 100, 1200, 800, true};
  const Placement second_restored{1000, 50, 600, 400, true};

  struct Case {
    const char* label;
    std::vector<Monitor> monitors;
    std::optional<std::string_view> request;
    std::optional<WindowBounds> saved;
    Placement expected;
  };
  const std::vector<Case> cases = {
      {"no saved bounds", kTwo, std::nullopt, std::nullopt, primary_centred},
      {"primary by word", kTwo, " Primary ", on_second, primary_centred},
      {"secondary in capitals with spaces", kTwo, "  SECONDARY ", std::nullopt, second_centred},
      {"a plus sign and a number", kTwo, "+2", std::nullopt, second_centred},
      {"number 1", kTwo, "1", on_second, primary_centred},
      {"0 falls through to the saved bounds", kTwo, "0", on_second, second_restored},
      {"-1 falls through", kTwo, "-1", on_second, second_restored},
      {"beyond the list falls through", kTwo, "9", on_second, second_restored},
      {"an unknown word falls through", kTwo, "left", on_second, second_restored},
      {"saved bounds divided by the scale", kTwo, std::nullopt, on_second, second_restored},
      {"saved bounds on a detached monitor", kTwo, std::nullopt, WindowBounds{9000, 9000, 800, 600, false},
       primary_centred},
      // A 100 x 100 strip (10,000) is too little; 100 x 200 (20,000) is enough.
      {"overlap of 10,000", kTwo, std::nullopt, WindowBounds{-700, 980, 800, 300, false}, primary_centred},
      {"overlap of 20,000", kTwo, std::nullopt, WindowBounds{-700, 880, 800, 300, false},
       Placement{-700, 880, 800, 300, false}},
      // Entirely beside two monitors: the negative extents must not multiply into an overlap.
      {"left of and above everything", kTwo, std::nullopt, WindowBounds{-5000, -5000, 1000, 1000, false},
       primary_centred},
      {"small monitor: 90 % of 1280 x 720 logical", {{0, 0, 1920, 1080, 1.5, true}}, std::nullopt, std::nullopt,
       Placement{64, 36, 1152, 648, false}},
      {"no primary among the monitors", {{0, 0, 1920, 1080, 1.0, false}}, std::nullopt, std::nullopt,
       Placement{std::nullopt, std::nullopt, 1440, 900, false}},
      {"no monitors at all", {}, "1", on_second, Placement{std::nullopt, std::nullopt, 1440, 900, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_placement(c.monitors, c.request, c.saved), c.expected) << c.label;
  }

  // On equal overlaps the later monitor wins: a window straddling two scale-1 monitors evenly.
  std::vector<Monitor> twins = {{0, 0, 1000, 1000, 1.0, true}, {1000, 0, 1000, 1000, 2.0, false}};
  EXPECT_EQ(choose_placement(twins, std::nullopt, WindowBounds{500, 0, 1000, 400, false}),
            (Placement{250, 0, 500, 200, false}));

  std::vector<Monitor> no_secondary = {{0, 0, 1920, 1080, 1.0, true}};
  EXPECT_EQ(select_monitor(no_secondary, "secondary"), std::nullopt);
  EXPECT_EQ(select_monitor(kTwo, "2x"), std::nullopt);
  EXPECT_EQ(select_monitor(kTwo, "+"), std::nullopt);
  EXPECT_EQ(select_monitor(kTwo, "18446744073709551617"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::window
