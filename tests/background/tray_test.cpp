#include <gtest/gtest.h>

#include "background/background_mode.hpp"
#include "background/tray_icon.hpp"
#include "background/tray_text.hpp"
#include "terminals/terminal_test_support.hpp"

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

// Real sessions of one registry: running agents and shells are counted apart, ended ones not at all.
TEST(Tray, CountsWhatRunsInTheTerminalRegistry) {
  terminals::testing::Terminals terminals;
  EXPECT_EQ(tray_tooltip(running_counts(*terminals.registry)), "ZUVOFORGE: nothing running");

  auto as_agent = [](terminals::TerminalOptions& options) { options.agent = true; };
  terminals::testing::EventLog ended_log;
  ASSERT_TRUE(terminals.start("/bin/sleep", {"30"}, nullptr));
  ASSERT_TRUE(terminals.start("/bin/sleep", {"30"}, nullptr, 80, 24, as_agent));
  ASSERT_TRUE(terminals.start("/bin/sleep", {"30"}, nullptr, 80, 24, as_agent));
  ASSERT_TRUE(terminals.start("/bin/true", {}, &ended_log, 80, 24, as_agent));
  ASSERT_TRUE(terminals.start("/bin/true", {}, &ended_log));
  // Both short programs have ended once their exit events arrived.
  ASSERT_TRUE(ended_log.wait_for([](const auto& events) {
    return std::count_if(events.begin(), events.end(),
                         [](const auto& e) { return e.kind == terminals::TerminalEvent::Kind::Exit; }) == 2;
  }));
  ASSERT_TRUE(terminals::testing::eventually([&] {
    return tray_tooltip(running_counts(*terminals.registry)) == "ZUVOFORGE: 2 agents and 1 terminal running";
  })) << tray_tooltip(running_counts(*terminals.registry));
}

// The tests run on a private session bus where no tray host (StatusNotifierWatcher) listens; going
// to the background must then be refused rather than hide the window with no way back.
TEST(Tray, NoTrayHostOnAPrivateSessionBus) { EXPECT_FALSE(tray_host_available()); }

}  // namespace
}  // namespace zuvo::background
