/*
 * Compares the sentences made from how agents and checks ended: short outcome phrases, the message
 * that asks an agent for a correction, and the two texts kept in a mission's memory. Plain values
 * go in and text comes out, with no database or process involved. The outcome phrase is tested
 * alone first and then inside the correction message, where the duration and the end of the output
 * follow it. The memory texts are tested last, over combinations of command, run and summary.
 */
#include <gtest/gtest.h>

#include "missions/outcome_texts.hpp"

namespace zuvo::missions {
namespace {

TEST(OutcomeTexts, HowAnAgentAndACheckEnded) {
  EXPECT_EQ(agent_end_text(3, "ended"), "ended with exit code 3");
  EXPECT_EQ(agent_end_text(-1, "ended"), "ended with exit code -1");
  EXPECT_EQ(agent_end_text(std::nullopt, "ended"), "ended");
  struct Case {
    Verification run;
    const char* text;
  };
  // A time-out outranks the exit code, so the first run's 137 is not mentioned. The seconds come
  // from the limit passed in, not from the measured duration: the second run took 10 ms and still
  // says 600 s.
  const Case cases[] = {
      {{0, 600000, 137, true, false, ""}, "did not finish within 600 s"},  // killed at its time-out: not its code
      {{0, 10, std::nullopt, true, false, ""}, "did not finish within 600 s"},
      {{0, 10, 2, false, false, ""}, "exited with code 2"},
      {{0, 10, std::nullopt, false, false, ""}, "could not be run"},
  };
  for (const auto& c : cases) EXPECT_EQ(verification_outcome_text(c.run, 600), c.text);
}

TEST(OutcomeTexts, TheCorrectionMessage) {
  // The output's own line feed stays in the quote, which is why an empty line stands before the
  // closing fence. 2345 ms is written as 2.3 s.
  Verification failed{0, 2345, 1, false, false, "FAIL src/a.test.ts\n"};
  // The correction is counted from 0 here and from 1 in the text: 0 and 2 give "correction 1 of
  // 2".
  EXPECT_EQ(correction_message("t2", 0, 2, "npm test", 600, failed),
            "[VANTOR task t2] Verification failed (correction 1 of 2): `npm test` exited with code 1 after 2.3 s in "
            "your worktree.\n"
            "Last output:\n"
            "```\n"
            "FAIL src/a.test.ts\n"
            "\n"
            "```\n"
            "Find the cause, fix it, run `npm test` yourself, and report.");
}

TEST(OutcomeTexts, TheCorrectionQuotesTheOutputsTail) {
  struct Case {
    std::string output;
    std::string quoted;
  };
  std::string mixed(5903, 'a');
  mixed += "\u00e9";  // bytes 5903 and 5904 (from 0): the cut at 5904 falls inside it
  // 5903 + 2 + 4095 bytes make 10000, so the last 4096 begin with the second byte of the é. That
  // half character is dropped, and 4095 letters remain.
  mixed += std::string(10000 - mixed.size(), 'b');
  const Case cases[] = {
      {std::string(4096, 'x'), std::string(4096, 'x')},
      {std::string(5904, 'a') + std::string(4096, 'z'), std::string(4096, 'z')},
      {mixed, std::string(4095, 'b')},
  };
  for (const auto& c : cases) {
    auto message = correction_message("t1", 1, 3, "make", 60, Verification{0, 60000, std::nullopt, true, false, c.output});
    EXPECT_TRUE(message.starts_with("[VANTOR task t1] Verification failed (correction 2 of 3): `make` did not finish "
                                    "within 60 s after 60.0 s in your worktree.\nLast output:\n```\n"));
    // Adding 4 steps over the fence and its line feed. The closing fence is sought from the end of
    // the message.
    auto start = message.find("```\n") + 4;
    auto end = message.rfind("\n```\n");
    EXPECT_EQ(message.substr(start, end - start), c.quoted);
  }
}

TEST(OutcomeTexts, MemoryTextsOfADoneTask) {
  Mission mission;
  mission.id = "vm1";
  mission.verify_command = "sh verify.sh";
  MissionTask task;
  task.key = "t3";
  task.title = "Wire it up";
  // Control characters are removed, U+007F and U+0085 among them, but the tab and the inner line
  // feed stay. Blanks at both ends are trimmed.
  task.summary = "  Changed\x01 the\ttabs\x7f and\x1b lines\u0085\nRan tests.  ";
  const Verification passed{0, 10, 0, false, true, ""};
  const Verification failed{0, 10, 1, false, false, ""};
  struct Case {
    const char* name;
    std::optional<std::string> command;
    std::optional<Verification> run;
    std::optional<std::string> summary;
    std::optional<std::string> verified;
    std::optional<std::string> reported;
  };
  const std::string reported = "t3 \u00b7 Wire it up, as its agent reported: Changed the\ttabs and lines\nRan tests.";
  // The verified text needs a command, a run and a pass; the reported text depends on the summary.
  // The ellipsis counts towards each limit: 299 + 1 = 300 characters of the command and 1499 + 1 =
  // 1500 of the report.
  const Case cases[] = {
      {"passed with a report", "sh verify.sh", passed, task.summary,
       "t3 \u00b7 Wire it up is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).", reported},
      {"no command", std::nullopt, passed, task.summary, std::nullopt, reported},
      {"a failed run", "sh verify.sh", failed, task.summary, std::nullopt, reported},
      {"no run given", "sh verify.sh", std::nullopt, task.summary, std::nullopt, reported},
      {"a report of blanks and controls", "sh verify.sh", passed, " \x01\x02 \t\n ",
       "t3 \u00b7 Wire it up is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).", std::nullopt},
      {"a long command and report", std::string(400, 'c'), passed, std::string(2000, 'r'),
       "t3 \u00b7 Wire it up is done: `" + std::string(299, 'c') + "\u2026` passed on its work (ZUVOFORGE ran it).",
       "t3 \u00b7 Wire it up, as its agent reported: " + std::string(1499, 'r') + "\u2026"},
  };
  // One mission and one task serve every case, so both varied fields are set again each time;
  // otherwise a value would carry over into the next case.
  for (const auto& c : cases) {
    mission.verify_command = c.command;
    task.summary = c.summary;
    auto texts = task_memory_texts(mission, task, c.run);
    EXPECT_EQ(texts.verified, c.verified) << c.name;
    EXPECT_EQ(texts.reported, c.reported) << c.name;
  }
  EXPECT_EQ(task_memory_failure_text(task, "not found: x"),
            "what t3 \u00b7 Wire it up reported could not be kept in the mission's memory: not found: x");
}

}  // namespace
}  // namespace zuvo::missions
