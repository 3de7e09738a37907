// Reading help texts and checking arguments against them, and reading version lines: the layouts
// of the argument libraries, escape sequences, repeated options, and the refusal texts.
#include <gtest/gtest.h>

#include "agents/flag_check.hpp"
#include "agents/version_check.hpp"

namespace zuvo::agents {
namespace {

using Values = std::optional<std::vector<std::string>>;

// An absent `Values` means the option is listed without naming its values; an empty list means the
// help names a list with nothing in it. `check_help_arg` treats the two differently, so the cases
// keep them apart.
TEST(HelpText, ValuesInEachLayout) {
  struct Case {
    std::string name;
    std::string help;
    std::string option;
    Values values;
  };
  // A group in round brackets counts as a list only when its entries are single words: `(default:
  // 5)` and `(e.g. foo bar, baz)` give nothing, and after `(a b)` the search goes on to `(one,
  // two)`. In the long layout the word before the colon is the value, and `1.5` is passed over. A
  // list may run on over the next line. When an option is described twice, the later description
  // replaces the earlier one, even if that loses the values.
  const Case cases[] = {
      {"commander", "  --effort <e>  Effort (choices: \"low\", \"high\", default: \"low\")\n  -h, --help  Help\n", "--effort",
       std::vector<std::string>{"low", "high"}},
      {"clap short", "  -s, --sandbox <MODE>  Sandbox [possible values: read-only, workspace-write]\n", "--sandbox",
       std::vector<std::string>{"read-only", "workspace-write"}},
      {"clap short, empty", "  --mode <M>  Mode [possible values:]\n", "--mode", std::vector<std::string>{}},
      {"clap long",
       "  -a, --ask <POLICY>\n          When to ask\n\n          Possible values:\n          - untrusted:  Only trusted\n"
       "          - 1.5:  not a word\n          - on-request: The model decides\n",
       "--ask", std::vector<std::string>{"untrusted", "on-request"}},
      {"group", "  --level <L>  The level (low, medium, high)\n", "--level", std::vector<std::string>{"low", "medium", "high"}},
      {"group with a default", "  --depth <N>  Depth (default: 5)\n", "--depth", std::nullopt},
      {"group with spaces", "  --who <X>  Someone (e.g. foo bar, baz)\n", "--who", std::nullopt},
      {"second group wins", "  --x <X>  First (a b) then (one, two)\n", "--x", std::vector<std::string>{"one", "two"}},
      {"no values", "  -m, --model <MODEL>  Model to use\n", "--model", std::nullopt},
      {"coloured", "  \x1b[1m--effort\x1b[0m <e>  (choices: \"low\", \"max\")\n", "--effort",
       std::vector<std::string>{"low", "max"}},
      {"continuation line", "  --effort <e>  Effort\n                (choices: \"low\",\n                \"max\")\n",
       "--effort", std::vector<std::string>{"low", "max"}},
      {"last mention wins", "  --mode <m>  (choices: \"a\", \"b\")\nOther:\n  --mode <m>  Plain\n", "--mode", std::nullopt},
  };
  for (const auto& c : cases) {
    auto options = read_help_options(c.help);
    auto found = options.find(c.option);
    // Stops the test before `found` is dereferenced, which would be undefined for an option that
    // was not read.
    ASSERT_NE(found, options.end()) << c.name;
    EXPECT_EQ(found->second, c.values) << c.name;
  }
}

TEST(HelpText, WhatCountsAsAnOptionLine) {
  // Up to seven spaces of indent make an option line and eight do not. Long names after a comma
  // count as options of their own, so `--mdl` is listed beside `--model`, and a digit will do as
  // the short form. The `Commands:` heading does not stop `--help` below it from being read.
  auto options = read_help_options(
      "Usage: tool [options]\n"
      "  -m, --model <MODEL>, --mdl  Model\n"
      "        --deep  eight spaces is too deep\n"
      "       --seven  seven spaces is fine\n"
      "  - not-an-option\n"
      "  -1, --one  digit short form\n"
      "Commands:\n"
      "  --help  Help\n");
  std::vector<std::string> names;
  for (const auto& [name, values] : options) names.push_back(name);
  // The names are compared in the order the container yields them, which is alphabetical here and
  // not the order of the text.
  EXPECT_EQ(names, (std::vector<std::string>{"--help", "--mdl", "--model", "--one", "--seven"}));
  // Three kinds of escape: a complete colour sequence goes entirely, an escape before another
  // character loses just the escape byte and keeps the `x`, and a sequence cut off by the end of
  // the text is dropped.
  EXPECT_EQ(strip_terminal_escapes("a\x1b[1;31mb\x1bxc\x1b[12"), "abxc");
}

TEST(FlagCheck, ArgumentsAgainstSeveralHelpTexts) {
  // The two texts agree on the option names but only the first gives values for `--effort`, so a
  // result shows how the answers of several texts are combined.
  std::vector<HelpText> helps = {
      {"tool --help", {{"--help", std::nullopt}, {"--effort", std::vector<std::string>{"low", "high"}}, {"--plain", std::nullopt}}},
      {"tool sub --help", {{"--help", std::nullopt}, {"--effort", std::nullopt}, {"--plain", std::nullopt}}},
  };
  struct Case {
    std::string arg;
    ArgCheck::Kind kind;
    std::string refusal;
  };
  // One refusal is enough, and its message quotes the text that refused. `max` is refused because
  // the first text has a list without it. `low` is in that list, but the second text cannot
  // confirm it, so the result is Unchecked and not Offered. A value given to `--plain`, for which
  // no text lists values, is Unchecked too.
  const Case cases[] = {
      {"--effort=low", ArgCheck::Kind::Unchecked, ""},  // the second text names no values
      {"--effort=max", ArgCheck::Kind::Refused, "`tool --help` does not list max for --effort (it lists low, high)"},
      {"--plain", ArgCheck::Kind::Offered, ""},
      {"--plain=x", ArgCheck::Kind::Unchecked, ""},
      {"--nope", ArgCheck::Kind::Refused, "`tool --help` does not list --nope"},
  };
  for (const auto& c : cases) {
    auto result = check_help_arg(c.arg, helps);
    EXPECT_EQ(result.kind, c.kind) << c.arg;
    EXPECT_EQ(result.refusal, c.refusal) << c.arg;
  }
  // Only in the first text: the second one refuses it.
  helps[0].options["--first-only"] = std::nullopt;
  // An option has to be in every text, not just in one of them.
  EXPECT_EQ(check_help_arg("--first-only", helps).refusal, "`tool sub --help` does not list --first-only");
  // With no help text at all there is nothing to refuse an argument, so it counts as offered.
  EXPECT_EQ(check_help_arg("--anything", {}).kind, ArgCheck::Kind::Offered);
  // An empty list of values refuses every value.
  std::vector<HelpText> empty = {{"t --help", {{"--mode", std::vector<std::string>{}}}}};
  // The refusal still prints its list, which is empty here; hence the space before the closing
  // bracket.
  EXPECT_EQ(check_help_arg("--mode=a", empty).refusal, "`t --help` does not list a for --mode (it lists )");
}

TEST(VersionCheck, LinesAndFailures) {
  struct Case {
    std::string name;
    ProbeOutput output;
    std::optional<std::string> version;
    std::optional<std::string> error;
  };
  const std::string long_line = std::string(119, 'v') + "\u00e9\u00e9";  // byte 120 inside the first é
  // The first line with something on it is used, trimmed, from standard output and otherwise from
  // standard error. A failed run still gives a version if its line looks like one; otherwise that
  // line joins the exit status in the error, and a silent failure leaves the status alone, without
  // a colon. A successful run that prints nothing gives an empty version, not an error. The text
  // is held to 120 bytes without splitting a character: 119 letters and two 2-byte characters make
  // 123 bytes, of which 119 remain.
  const Case cases[] = {
      {"plain", {"exit code: 0", "tool 1.4.2\n", "", true}, "tool 1.4.2", std::nullopt},
      {"blank lines first", {"exit code: 0", "\n  \r\n  tool 2.0 \r\nmore", "", true}, "tool 2.0", std::nullopt},
      {"only stderr", {"exit code: 0", " \n", "tool 3.1\n", true}, "tool 3.1", std::nullopt},
      {"empty", {"exit code: 0", "", "", true}, "", std::nullopt},
      {"failed with a version", {"exit code: 1", "tool 1.4.2\n", "", false}, "tool 1.4.2", std::nullopt},
      {"failed with usage", {"exit code: 1", "", "usage: tool\n", false}, std::nullopt, "exited with exit code: 1: usage: tool"},
      {"failed silently", {"exit code: 2", "", "", false}, std::nullopt, "exited with exit code: 2"},
      {"cut at a character", {"exit code: 0", long_line, "", true}, std::string(119, 'v'), std::nullopt},
      {"cut at 120 bytes", {"exit code: 0", std::string(200, 'x'), "", true}, std::string(120, 'x'), std::nullopt},
  };
  for (const auto& c : cases) {
    auto reading = version_from_output(c.output);
    EXPECT_EQ(reading.version, c.version) << c.name;
    EXPECT_EQ(reading.error, c.error) << c.name;
  }
}

TEST(SignInCheck, VariablesThenFiles) {
  const auto* claude = agent_catalogue_get("claude");
  const auto* opencode = agent_catalogue_get("opencode");
  ASSERT_TRUE(claude && opencode);
  // The process id keeps test processes that run at the same time out of each other's folder.
  auto home = std::filesystem::path(::testing::TempDir()) / ("signin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / ".claude/.credentials.json");  // a folder does not count
  ::unsetenv("ANTHROPIC_API_KEY");
  // The variable is cleared first, so a key in the developer's own environment cannot change the
  // result.
  auto folder_only = sign_in_check(*claude, home);
  EXPECT_EQ(folder_only.auth, AuthState::NotFound);
  EXPECT_EQ(folder_only.detail, "no ~/.claude/.credentials.json and no API key variable");
  // Without a home folder the files cannot be looked at, and the answer is still NotFound. The
  // second agent gives Unknown for a home where the first one gives NotFound.
  EXPECT_EQ(sign_in_check(*claude, std::nullopt).auth, AuthState::NotFound);
  EXPECT_EQ(sign_in_check(*opencode, home).auth, AuthState::Unknown);
  ::setenv("ANTHROPIC_API_KEY", "k", 1);
  // No home is passed, so the variable alone must be enough. It is removed again before the
  // checks, because the environment is shared by the whole test process.
  auto key = sign_in_check(*claude, std::nullopt);
  ::unsetenv("ANTHROPIC_API_KEY");
  EXPECT_EQ(key.auth, AuthState::Found);
  EXPECT_EQ(key.detail, "ANTHROPIC_API_KEY is set");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace zuvo::agents
