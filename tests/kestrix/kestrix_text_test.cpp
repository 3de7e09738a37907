// The procedure prompt, the correction message and the limits of a verification command.
#include <gtest/gtest.h>

#include "kestrix/kestrix_run.hpp"

namespace zuvo::kestrix {
namespace {

TEST(KestrixText, ProcedurePrompt) {
  // The blanks around the command are there to be trimmed: the prompt must show `npm test` without
  // them in both places.
  KestrixConfig config{"  npm test  ", 3, 600, Focus::General};
  EXPECT_EQ(procedure_prompt(config, "fix the parser"),
            "[KESTRIX] Work on the task below with this procedure:\n"
            "1. Read the relevant code and what it depends on before changing anything.\n"
            "2. Write a short plan: files to change, order, risks, and how you will test it.\n"
            "3. Check the plan against the project's existing structure and conventions.\n"
            "4. Implement it.\n"
            "5. Run `npm test` yourself and fix what fails.\n"
            "6. Review your own diff for regressions.\n"
            "7. Finish with a report: what changed, what you ran and the results. Say plainly what is not verified.\n"
            "When you finish, ZUVO runs `npm test` in the workspace and sends you any failure, up to 3 times.\n"
            "\n"
            "Task:\n"
            "fix the parser");
  struct Case {
    std::uint32_t rounds;
    Focus focus;
    std::string line6, line9_end;
  };
  // The rows cover each focus and the wording of the count: "time" for 1, "times" for 0 and 5.
  const Case cases[] = {
      {0, Focus::General, "6. Review your own diff for regressions.", "up to 0 times."},
      {1, Focus::Security,
       "6. Review your own diff for regressions, with attention to security (input validation, injection, secrets, "
       "permissions).",
       "up to 1 time."},
      {5, Focus::Performance,
       "6. Review your own diff for regressions, with attention to performance (complexity, allocations, I/O; measure "
       "where you can).",
       "up to 5 times."},
  };
  for (const auto& c : cases) {
    auto prompt = procedure_prompt({"make", c.rounds, 10, c.focus}, "t");
    // The line feeds on both sides pin the whole line, so the General row fails if a focus hint is
    // added after "regressions".
    EXPECT_NE(prompt.find("\n" + c.line6 + "\n"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(c.line9_end + "\n\nTask:\nt"), std::string::npos) << prompt;
  }
}

TEST(KestrixText, VerifyConfigLimits) {
  struct Case {
    std::string command;
    // These are the number of correction rounds and the timeout in seconds, accepted up to 5 and
    // from 10 to 3600.
    std::uint64_t rounds, timeout;
    std::optional<std::string> error;
  };
  const std::string one_line = "invalid input: the verification command must be one line of at most 500 characters";
  // Length is counted after trimming: 500 characters with blanks and line feeds around them pass,
  // 501 do not. Tabs and line feeds inside the command are refused, and so is the control
  // character U+009B, written here as its two UTF-8 bytes. The last row breaks all three limits
  // and gets the command's error, so the command is checked first.
  const Case cases[] = {
      {std::string(500, 'x'), 5, 10, std::nullopt},
      {"\n  " + std::string(500, 'x') + " \r\n", 0, 3600, std::nullopt},
      {std::string(501, 'x'), 0, 10, one_line},
      {"", 0, 10, one_line},
      {"   ", 0, 10, one_line},
      {"make\ttest", 0, 10, one_line},
      {"make\ntest", 0, 10, one_line},
      {"make \xC2\x9B test", 0, 10, one_line},
      {"make", 6, 10, "invalid input: at most 5 correction rounds"},
      {"make", 0, 9, "invalid input: the timeout must be between 10 s and 1 h"},
      {"make", 0, 3601, "invalid input: the timeout must be between 10 s and 1 h"},
      {"", 6, 9, one_line},
  };
  for (const auto& c : cases) {
    auto out = validate_verify_config(c.command, c.rounds, c.timeout);
    if (c.error) {
      ASSERT_FALSE(out) << c.command;
      EXPECT_EQ(out.error().message(), *c.error);
    } else {
      EXPECT_TRUE(out) << c.command;
    }
  }
}

TEST(KestrixText, CorrectionMessage) {
  KestrixConfig config{" npm test ", 3, 600, Focus::General};
  // The second value is the duration in milliseconds, shown as 12.3 s, and the third is the exit
  // code. The blank lines at the end of the output must not reach the fenced block.
  verifier::Verification failed{0, 12340, 1, false, false, "FAIL parser.test.ts\n\n  \n"};
  EXPECT_EQ(correction_text(config, 1, failed),
            "[KESTRIX] Verification failed (correction round 1 of 3): `npm test` exited with code 1 after 12.3 s.\n"
            "Last output:\n```\nFAIL parser.test.ts\n```\n"
            "Find the cause, fix it, run `npm test` again, and report.");
  struct Case {
    verifier::Verification outcome;
    std::string middle;
  };
  // The first bool marks a timeout and outranks the exit code, so 137 does not appear in the text.
  // A missing exit code means the command could not be run. Durations are rounded to a tenth:
  // 10060 ms becomes 10.1 s.
  const Case cases[] = {
      {{0, 10060, 137, true, false, ""}, "`npm test` did not finish within 600 s after 10.1 s.\nLast output:\n```\n\n```"},
      {{0, 0, std::nullopt, false, false, "could not start: No such file or directory"},
       "`npm test` could not be run after 0.0 s.\nLast output:\n```\ncould not start: No such file or directory\n```"},
      // Colours, cursor moves, titles and stray controls go; the words stay.
      {{0, 200, 1, false, false, "\x1b[31mFAIL\x1b[0m \x1b]0;title\x07x\x1b[2K\r\nok\x07\x1b(B\n"},
       "`npm test` exited with code 1 after 0.2 s.\nLast output:\n```\nFAIL x\nok\n```"},
  };
  for (const auto& c : cases) {
    auto text = correction_text(config, 2, c.outcome);
    EXPECT_NE(text.find(c.middle), std::string::npos) << text;
  }
  // Only the last 4096 bytes, cut at a character boundary.
  std::string long_output = "head";
  // Each "é" takes two bytes, so the output is 4 + 3000 * 2 = 6004 bytes long. Dropping the first
  // 1908 removes "head" and 952 whole characters, which leaves exactly 4096 bytes without
  // splitting a character.
  for (int i = 0; i < 3000; ++i) long_output += "é";
  auto text = correction_text(config, 1, {0, 0, 1, false, false, long_output});
  // Skips the opening fence and its line feed, four bytes, so `start` is the first byte of the
  // quoted output. The closing fence is searched together with the sentence after it.
  auto start = text.find("```\n") + 4;
  auto end = text.find("\n```\nFind");
  EXPECT_EQ(end - start, 4096u);
  EXPECT_EQ(text.find("head"), std::string::npos);
}

// The fields left unset show their defaults: phase working, round 0, and null rather than a
// missing key for the empty optionals. The dump is compared as text, so the order of the keys is
// fixed too.
TEST(KestrixText, RunJson) {
  KestrixRun run;
  run.target = "p";
  run.session_id = 3;
  run.config = {"make", 2, 60, Focus::Security};
  run.task = "t";
  run.awaiting = 9;
  EXPECT_EQ(to_json(run).dump(),
            R"({"target":"p","sessionId":3,"config":{"command":"make","maxRounds":2,"timeoutSecs":60,"focus":"security"},)"
            R"("task":"t","phase":"working","round":0,"startedMs":0,"endedMs":null,"verifications":[],"awaiting":9,"note":null})");
}

}  // namespace
}  // namespace zuvo::kestrix
