/*
 * Feeds small hand-built plans to the plan checks and compares the refusal or the cleaned tasks.
 * plan_validate is tested from both ends: which message a bad plan gets, including which one wins
 * when two apply, and what each field of an accepted plan looks like afterwards. The helpers
 * plan_key_clean, truncate_chars and plan_cycle_check are then called directly, where their
 * results can be seen without the other checks in the way.
 */
#include <gtest/gtest.h>

#include "missions/plan_checks.hpp"

namespace zuvo::missions {
namespace {

PlannedTask task(std::string key, std::vector<std::string> depends_on = {}, std::string title = "Do it") {
  return PlannedTask{std::move(key), std::move(title), "", {}, std::move(depends_on)};
}

// Builds c1 <- c2 <- c3 and so on, each task depending on the one before it, so the last task's
// depth equals the length. chain(7) is therefore one over the limit of 6.
std::vector<PlannedTask> chain(std::size_t length) {
  std::vector<PlannedTask> plan;
  for (std::size_t i = 1; i <= length; ++i) {
    plan.push_back(task("c" + std::to_string(i), i == 1 ? std::vector<std::string>{} : std::vector<std::string>{"c" + std::to_string(i - 1)}));
  }
  return plan;
}

// Empty keys are enough here: each task gets a generated key from its place, so the tasks do not
// collide.
std::vector<PlannedTask> many(std::size_t count) {
  std::vector<PlannedTask> plan;
  for (std::size_t i = 0; i < count; ++i) plan.push_back(task(""));
  return plan;
}

TEST(PlanChecks, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<PlannedTask> plan;
    const char* message;  // empty: accepted
  };
  // Keys are compared after cleaning: " Build UI!" and "BUILDUI" both become buildui. "?!" cleans
  // to nothing, and as the second task it gets the generated key t2, which the first task already
  // has. Dependencies are cleaned the same way, so "A" names task a itself.
  const Case cases[] = {
      {"no tasks", {}, "the plan has no tasks"},
      {"thirteen tasks", many(13), "the plan has 13 tasks; a mission has at most 12"},
      {"twelve tasks", many(12), ""},
      {"keys equal after cleaning", {task(" Build UI!"), task("BUILDUI")}, "two tasks of the plan are called buildui"},
      {"a given key meets a generated one", {task("t2"), task("?!")}, "two tasks of the plan are called t2"},
      {"a blank title", {task("a"), task("b", {}, " \n\t ")}, "task b has no title"},
      {"depends on itself", {task("a", {"A"})}, "task a depends on itself"},
      {"depends on a missing task", {task("a"), task("b", {"c"})}, "task b depends on c, which is not in the plan"},
      {"depends on a later task", {task("a", {"b"}), task("b")}, ""},
      {"two tasks in a circle", {task("a", {"b"}), task("b", {"a"})},
       "the plan's dependencies go round in a circle through a"},
      {"three tasks in a circle", {task("a", {"b"}), task("b", {"c"}), task("c", {"a"})},
       "the plan's dependencies go round in a circle through a"},
      {"a chain of six", chain(6), ""},
      {"a chain of seven", chain(7), "task c7 ends a chain of 7 tasks; chains have at most 6"},
      {"the refusal of a missing task comes before the circle", {task("a", {"b"}), task("b", {"a", "z"})},
       "task b depends on z, which is not in the plan"},
      {"the count comes before the keys", [] {
         auto plan = many(13);
         plan[1].key = plan[0].key = "same";
         return plan;
       }(),
       "the plan has 13 tasks; a mission has at most 12"},
  };
  for (const auto& c : cases) {
    auto checked = plan_validate(c.plan);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(checked) << c.name << ": " << (checked ? "" : checked.error().message());
      continue;
    }
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidInput) << c.name;
    EXPECT_EQ(checked.error().message(), "invalid input: " + std::string(c.message)) << c.name;
  }
}

TEST(PlanChecks, CleaningOfEachField) {
  // The four dependencies come down to one t2: case and blanks are cleaned, the empty entry goes,
  // and repeats are dropped. That t2 exists because the next task's key, "?!", is replaced by its
  // place.
  PlannedTask messy{"T1", "  Add\tthe \n settings   page ", "\n\n  Make it so.  \n", {}, {"t2", "T2", "", " t2 "}};
  // The first three entries are one path once backslashes, a leading ./ and the trailing slash are
  // dealt with. Absolute paths, a drive letter, any .. part, a control character and 201
  // characters each drop the entry without refusing the plan. "a/./b" and "a//b" stay as written.
  messy.scope = {".\\src\\app\\", "src/app", "./src/app/", "/etc", "C:\\tmp", "a/../b", "..", std::string(201, 'x'),
                 std::string(200, 'y'), "a/./b", "a//b", "bad\x01name", "  docs  "};
  PlannedTask other{"?!", std::string(150, 'w'), std::string(5000, 'd'), {}, {}};
  auto cleaned = plan_validate({messy, other, PlannedTask{std::string(30, 'k'), "x", "", {}, {}}});
  ASSERT_TRUE(cleaned) << cleaned.error().message();
  const auto& first = (*cleaned)[0];
  EXPECT_EQ(first.key, "t1");
  EXPECT_EQ(first.title, "Add the settings page");
  EXPECT_EQ(first.detail, "Make it so.");
  EXPECT_EQ(first.scope, (std::vector<std::string>{"src/app", std::string(200, 'y'), "a/./b", "a//b", "docs"}));
  EXPECT_EQ(first.depends_on, std::vector<std::string>{"t2"});
  const auto& second = (*cleaned)[1];
  EXPECT_EQ(second.key, "t2");
  // The ellipsis counts towards the limit: 99 + 1 = 100 characters for a title and 3999 + 1 = 4000
  // for a detail. A long key is cut to 24 without one.
  EXPECT_EQ(second.title, std::string(99, 'w') + "\u2026");
  EXPECT_EQ(second.detail, std::string(3999, 'd') + "\u2026");
  EXPECT_EQ((*cleaned)[2].key, std::string(24, 'k'));
}

TEST(PlanChecks, ScopeKeepsTheFirst24DistinctEntries) {
  PlannedTask wide{"a", "A", "", {}, {}};
  // i % 28 gives dir0 to dir27 and then dir0 and dir1 again, so 28 distinct entries compete for 24
  // places and the last one kept is dir23.
  for (int i = 0; i < 30; ++i) wide.scope.push_back("dir" + std::to_string(i % 28));
  auto cleaned = plan_validate({wide}).value();
  ASSERT_EQ(cleaned[0].scope.size(), 24u);
  EXPECT_EQ(cleaned[0].scope.back(), "dir23");
}

TEST(PlanChecks, KeysAndTexts) {
  struct KeyCase {
    const char* given;
    const char* cleaned;
  };
  // Letters outside ASCII are dropped, not replaced by a base letter: Ü and ï vanish. İ still
  // leaves an i, because its Unicode lower case is a plain i followed by a combining dot, and just
  // the dot goes.
  const KeyCase keys[] = {{" Build UI!", "buildui"}, {"T-1", "t-1"}, {"snake_Case", "snake_case"},
                          {"Ünïcode9", "ncode9"},    {"İx", "ix"},   {"   ", ""}};
  for (const auto& c : keys) EXPECT_EQ(plan_key_clean(c.given), c.cleaned) << c.given;

  // The limit counts characters, not bytes: "éé" is four bytes in UTF-8 and still fits in 2. A cut
  // text gives one place to the ellipsis, so a limit of 1 leaves nothing else.
  EXPECT_EQ(truncate_chars("éé", 2), "éé");
  EXPECT_EQ(truncate_chars("ééé", 2), "é\u2026");
  EXPECT_EQ(truncate_chars("abc", 1), "\u2026");
}

TEST(PlanChecks, DepthsOfEveryKey) {
  // Called without plan_validate, so the unknown x is not refused. A depth is one more than the
  // deepest dependency: x 1, a 2, b 3, and d = 1 + max(3, 1) = 4.
  auto depths = plan_cycle_check({task("d", {"b", "c"}), task("b", {"a"}), task("c"), task("a", {"x"})});
  ASSERT_TRUE(depths);
  EXPECT_EQ(depths->at("d"), 4u);
  EXPECT_EQ(depths->at("b"), 3u);
  EXPECT_EQ(depths->at("c"), 1u);
  EXPECT_EQ(depths->at("a"), 2u);
  EXPECT_EQ(depths->at("x"), 1u);  // a key of no task is there too
}

}  // namespace
}  // namespace zuvo::missions
