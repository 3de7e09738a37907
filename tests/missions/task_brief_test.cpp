/*
 * Pins the exact text that task_brief builds for an agent, and the look-up of a plan entry by its
 * key. A four-task plan serves the full brief and the look-up, while a second brief comes from a
 * one-task plan with the optional input left out. Read side by side, the two expected strings show
 * which parts drop out when their input is absent. Both are compared whole, so a change of
 * wording, spacing or blank lines in the brief has to be made here too.
 */
#include <gtest/gtest.h>

#include "missions/task_brief.hpp"

namespace zuvo::missions {
namespace {

// The last list of task d is out of plan order and holds a key no entry has: the brief must print
// a before b and leave out "zz". Task c is then the only one for the "not yours" list.
const std::vector<PlannedTask> kPlan = {
    {"a", "Schema", "", {}, {}},
    {"b", "Store", "", {}, {}},
    {"c", "Views", "", {}, {}},
    {"d", "Wire it up", "  Connect the views to the store.\n\n", {"src/app", "src/ui"}, {"b", "a", "zz"}},
};

TEST(TaskBrief, TheWholeBrief) {
  const std::string expected =
      "[VANTOR task d] You are one of the agents of a mission. This folder is your own git worktree; other agents work "
      "on the other tasks in their own worktrees at the same time.\n"
      "This is a new attempt: The last one stopped. What was done before is still in this worktree.\n"
      "\n"
      "Mission objective:\n"
      "Build the settings page\n"
      "\n"
      "Your task: Wire it up\n"
      "Connect the views to the store.\n"
      "\n"
      "Files in your scope: src/app, src/ui. Change files outside it only when the task cannot be done otherwise, and "
      "say so.\n"
      "This worktree already holds the work of:\n"
      "- a: Schema\n"
      "- b: Store\n"
      "Other tasks of the mission (not yours, do not do them):\n"
      "- c: Views\n"
      "\n"
      "You may commit in this worktree; do not push, merge or switch branches. When you are done, ZUVOFORGE runs "
      "`sh verify.sh` in this worktree and sends you any failure. If what you change shows in a browser and you have "
      "ZUVOFORGE's browser tools (browser_navigate and the others), open it, use it and check the errors it reports "
      "before you finish. Finish with a short report: what you changed, what you ran, and what is not verified.";
  // The objective goes in with blanks and a newline around it and must come out trimmed, as must
  // the detail of task d.
  EXPECT_EQ(task_brief("  Build the settings page \n", kPlan[3], kPlan, "sh verify.sh", "The last one stopped."), expected);
}

TEST(TaskBrief, ALoneTaskWithoutScopeDetailNoteOrCommand) {
  // A detail of blanks alone trims to nothing and adds no line. The title is not trimmed: " Do all
  // " keeps both spaces, hence two after the colon.
  const PlannedTask only{"t1", " Do all ", " \n ", {}, {}};
  const std::string expected =
      "[VANTOR task t1] You are one of the agents of a mission. This folder is your own git worktree; other agents "
      "work on the other tasks in their own worktrees at the same time.\n"
      "\n"
      "Mission objective:\n"
      "Goal\n"
      "\n"
      "Your task:  Do all \n"
      "\n"
      "Files in your scope: not limited by the plan. Change files outside it only when the task cannot be done "
      "otherwise, and say so.\n"
      "\n"
      "You may commit in this worktree; do not push, merge or switch branches. If what you change shows in a browser "
      "and you have ZUVOFORGE's browser tools (browser_navigate and the others), open it, use it and check the errors "
      "it reports before you finish. Finish with a short report: what you changed, what you ran, and what is not "
      "verified.";
  EXPECT_EQ(task_brief("Goal", only, {only}, std::nullopt, std::nullopt), expected);
}

TEST(TaskBrief, PlanEntryByExactKey) {
  EXPECT_EQ(plan_entry_for(kPlan, "c").value().title, "Views");
  // Keys are compared with their case, so "C" misses although "c" is there.
  auto missing = plan_entry_for(kPlan, "C");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Internal);
  EXPECT_EQ(missing.error().message(), "the task is not in its plan");
}

}  // namespace
}  // namespace zuvo::missions
