// The panes' small rules: addresses, placements, load counters and strict base64.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "browser/load_state.hpp"
#include "browser/placement.hpp"
#include "browser/web_address.hpp"
#include "common/base64.hpp"

namespace zuvo::browser {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsOpenAndFileNeverLoads) {
  struct Case {
    std::string text;
    bool web;
    bool file;
  };
  const Case cases[] = {
      {"http://a", true, false},
      {"  HTTPS://example.com", true, false},
      {"\xE3\x80\x80http://x", true, false},  // ideographic space first
      {"http://", true, false},
      {"http:/", false, false},
      {"https:", false, false},
      {"ftp://x", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      {" FILE:///etc/passwd", false, true},
      {"http://x/?q=file:", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_web_address(c.text), c.web) << c.text;
    EXPECT_EQ(is_file_address(c.text), c.file) << c.text;
  }
}

// A bad value has two kinds of error. A number outside the window's range sets out_of_range and a
// fixed text; a value of the wrong type or form does not.
TEST(Placement, RangesModesAndScale) {
  auto base = nlohmann::json{{"x", 0}, {"y", 0}, {"width", 100}, {"height", 50}, {"mode", "live"}};
  struct Case {
    std::string key;
    nlohmann::json value;
    bool ok;
    bool out_of_range;
  };
  // Positions run from -32768 to 32768 and sizes from 0 to 32768. The x of -2147483648 still fits
  // 32 bits, so it fails as out of range; the width 4294967296 does not fit and fails like the
  // fraction 1.5, as a value of the wrong form.
  const Case cases[] = {
      {"x", 32768, true, false},
      {"x", -32768, true, false},
      {"x", 32769, false, true},
      {"y", -32769, false, true},
      {"x", -2147483648LL, false, true},
      {"width", -1, false, true},
      {"height", 32768, true, false},
      {"width", 1.5, false, false},
      {"width", 4294967296LL, false, false},
      {"mode", "covered", true, false},
      {"mode", nlohmann::json{{"hidden", nullptr}}, true, false},
      {"mode", "Live", false, false},
      {"mode", nlohmann::json{{"live", 1}}, false, false},
      {"scale", 2.5, true, false},
      {"scale", 0, false, true},
      {"scale", "2", false, false},
      {"holes", nlohmann::json::array({{{"x", 1}}}), true, false},  // unknown keys are ignored
  };
  for (const auto& c : cases) {
    // Each case changes one key in a fresh copy, so a refusal can only come from that key.
    auto at = base;
    at[c.key] = c.value;
    auto placed = decode_placement(at);
    EXPECT_EQ(placed.has_value(), c.ok) << c.key << "=" << c.value;
    if (!placed) {
      EXPECT_EQ(placed.error().out_of_range, c.out_of_range) << c.key << "=" << c.value;
      if (c.out_of_range) {
        EXPECT_EQ(placed.error().text, "the Browser pane has no place in the window");
      }
    }
  }
  auto missing = base;
  // The mode has no default, whereas a missing scale reads as 1.0 below.
  missing.erase("mode");
  EXPECT_FALSE(decode_placement(missing).has_value());
  auto placed = decode_placement(base);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->scale, 1.0);
  EXPECT_EQ(placed->mode, PlacementMode::Live);
}

// A caller takes a mark, starts something, and then asks whether loads begun after the mark are
// finished. Taking the mark after the start would miss that load.
TEST(PaneLoadState, MarksOpenOnlyAfterEveryStartedLoadFinished) {
  PaneLoadState load;
  EXPECT_EQ(pane_loads_started(load), 0u);
  // No load has been started, so even the mark 0 is not met.
  EXPECT_FALSE(pane_loaded_since(load, 0));
  auto mark = pane_loads_started(load);
  load.start();
  EXPECT_FALSE(pane_loaded_since(load, mark));
  load.start();  // a second start while the first runs
  // One finish closes both starts; the starts and finishes need not pair up.
  load.finish_all();
  EXPECT_TRUE(pane_loaded_since(load, mark));
  // A hash change while a load runs does not close that load.
  mark = pane_loads_started(load);
  load.start();
  load.same_document();
  EXPECT_FALSE(pane_loaded_since(load, mark));
  load.finish_all();
  EXPECT_TRUE(pane_loaded_since(load, mark));
  mark = pane_loads_started(load);
  // With no load running, a hash change counts as a load that started and finished at once.
  // Otherwise a caller waiting after a click on such a link would wait in vain.
  load.same_document();
  EXPECT_TRUE(pane_loaded_since(load, mark));
}

TEST(PaneLoadState, AWaitEndsWhenTheLoadFinishesOrAtItsDeadline) {
  using namespace std::chrono_literals;
  PaneLoadState load;
  const auto mark = pane_loads_started(load);
  load.start();
  // Nothing finishes: the wait gives up at its deadline.
  const auto began = std::chrono::steady_clock::now();
  // The last argument is a point in time and not a duration, so the same deadline can serve
  // several waits.
  EXPECT_FALSE(pane_wait_loaded_since(load, mark, began + 100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
  // A finish on another thread ends the wait long before a far deadline.
  std::thread finisher([&] {
    std::this_thread::sleep_for(50ms);
    load.finish_all();
  });
  const auto waited_from = std::chrono::steady_clock::now();
  // The wait must end at the finish after about 50 ms. The bound of 30 seconds leaves room for a
  // slow machine and still lies well below the deadline of 60.
  EXPECT_TRUE(pane_wait_loaded_since(load, mark, waited_from + 60s));
  EXPECT_LT(std::chrono::steady_clock::now() - waited_from, 30s);
  // The checks before this are EXPECTs, which do not leave the test, so the join is reached;
  // destroying a thread that is still joinable would end the program.
  finisher.join();
}

// A pane can be replaced under the same name before the old one is cleaned up. forget therefore
// takes the state as well as the name and removes the entry only if it still holds that state.
// Names differ by case.
TEST(PaneLoadTable, AnOlderPaneNeverRemovesANewerOne) {
  PaneLoadTable table;
  auto older = std::make_shared<PaneLoadState>();
  auto newer = std::make_shared<PaneLoadState>();
  table.put("A", older);
  table.put("A", newer);
  table.forget("A", older);
  EXPECT_EQ(table.lookup("A"), newer);
  EXPECT_EQ(table.lookup("a"), nullptr);
  table.forget("A", newer);
  EXPECT_EQ(table.lookup("A"), nullptr);
}

TEST(Base64, DevToolsPictureData) {
  // Strict means a length that divides by four, padding only at the very end, the standard
  // alphabet with + and / instead of - and _, and no blanks. Empty text is valid and gives empty
  // bytes, which differs from the failure value.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TQ=", std::nullopt},
      {"T===", std::nullopt},
      {"TQ==TWFu", std::nullopt},
      {"TW-u", std::nullopt},
      {"TW u", std::nullopt},
      {"/+8=", std::string("\xff\xef")},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64_decode_strict(text), bytes) << text;
}

}  // namespace
}  // namespace zuvo::browser
