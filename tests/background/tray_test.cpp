#include <gtest/gtest.h>

#include "background/tray_icon.hpp"
#include "background/tray_text.hpp"

namespace zuvo::background {
namespace {

TEST(Tray, TooltipCountsAgentsAndTerminals) {
  struct Case {
    RunningCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {{3, 1}, "ZUVOFORGE: 3 agents and 1 terminal running"},
      {{2, 1}, "ZUVOFORGE: 2 agents and 1 terminal running"},
      {{1, 0}, "ZUVOFORGE: 1 agent running"},
      {{0, 2}, "ZUVOFORGE: 2 terminals running"},
      {{1, 1}, "ZUVOFORGE: 1 agent and 1 terminal running"},
      {{0, 0}, "ZUVOFORGE: nothing running"},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_tooltip(c.counts), c.text);
}

// The tests run on a private session bus where no tray host (StatusNotifierWatcher) listens; going
// to the background must then be refused rather than hide the window with no way back.
TEST(Tray, NoTrayHostOnAPrivateSessionBus) { EXPECT_FALSE(tray_host_available()); }

}  // namespace
}  // namespace zuvo::background
