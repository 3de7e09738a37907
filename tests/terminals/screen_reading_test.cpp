// Agent screens drawn into the real screen model, then read back.
#include <gtest/gtest.h>

#include "common/command_error.hpp"
#include "terminals/screen_reading.hpp"
#include "terminals/sgr_rewrite.hpp"

namespace zuvo::terminals {
namespace {

// Forty dashes fit in the 60 columns that draw uses, so the rule stays on one row. They are also
// more than the 19 that the table below shows to be too short to count as a rule.
const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2500";
  return rule;
}();

// Draws `lines` from the top of a 60x12 screen, through the faint-to-italic rewrite as the
// forwarder does; `cursor` places the cursor (1-based) afterwards.
ScreenSnapshot draw(const std::vector<std::string>& lines, std::string cursor = "") {
  // Rows come first, then columns.
  ScreenModel screen(12, 60);
  std::string text = "\x1b[H\x1b[2J";
  // The line break goes between lines and not after the last one, so without `cursor` the cursor
  // rests at the end of the last line drawn.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  text += cursor;
  // The rewrite drops the program's own italics and turns faint into italic, so italic in the
  // model can only mean faint. Feeding `text` directly would make a faint placeholder look like
  // typed text.
  screen.feed(sgr_rewrite("", text).text);
  return screen_snapshot(screen);
}

// Only the state's name is read from the JSON, so the reason can stay empty. Comparing names makes
// a failed check print words instead of enum numbers.
std::string kind_name(ScreenKind kind) { return to_json(ScreenState{kind, ""})["state"]; }

TEST(AgentScreenReading, ClassifiesScreens) {
  struct Case {
    std::string name;
    std::string engine;
    std::vector<std::string> lines;
    // An escape sequence sent after the lines. It matters where the screen text alone can't tell a
    // placeholder from a draft.
    std::string cursor;
    ScreenKind kind;
    // Compared in full, so a change of wording in the reading code must be made here too.
    std::string reason;
  };
  // SGR 2 starts faint text and 22 ends it. The input line is not blank, yet it must read as an
  // empty prompt because what follows the marker is faint.
  const std::string faint_hint = "\u276f \x1b[2mTry \"fix the tests\"\x1b[22m";
  // Several rules meet here. A busy phrase wins over a visible prompt, and matches whatever its
  // case. A draft is quoted with runs of spaces made one and cut to 40 characters, so 45 letters
  // give 40 and an ellipsis. An unfaint placeholder counts as a prompt only with the cursor at
  // column 3, right after the marker and its space; at column 10 it is a draft. With too short a
  // rule there is no input box, so the same marker reads as a menu cursor.
  const Case cases[] = {
      {"empty claude box", "claude", {"hello", kRule, "\u276f ", kRule}, "", ScreenKind::Prompt, "input prompt on screen"},
      {"busy anywhere", "claude", {"\u273b Working (ESC to Interrupt)", kRule, "\u276f ", kRule}, "", ScreenKind::Busy,
       "working: \"esc to interrupt\" on screen"},
      {"draft", "claude", {kRule, "\u276f fix the   tests", kRule}, "", ScreenKind::Draft,
       "the input line already holds \"fix the tests\""},
      {"long draft", "claude", {kRule, "\u276f " + std::string(45, 'a'), kRule}, "", ScreenKind::Draft,
       "the input line already holds \"" + std::string(40, 'a') + "\u2026\""},
      {"faint placeholder", "claude", {kRule, faint_hint, kRule}, "", ScreenKind::Prompt, "input prompt on screen"},
      {"plain placeholder, untouched cursor", "claude", {kRule, "\u276f Try \"fix the tests\"", kRule}, "\x1b[2;3H",
       ScreenKind::Prompt, "input prompt on screen"},
      {"plain placeholder, cursor moved", "claude", {kRule, "\u276f Try \"fix the tests\"", kRule}, "\x1b[2;10H",
       ScreenKind::Draft, "the input line already holds \"Try \"fix the tests\"\""},
      {"menu cursor", "claude", {"Do you want to proceed?", "\u276f 1. Yes", "  2. No"}, "", ScreenKind::Dialog,
       "dialog: \"\u276f 1. Yes\" is selected"},
      {"menu cursor on the top row", "claude", {"\u276f 1. Yes", "  2. No"}, "", ScreenKind::Dialog,
       "dialog: \"\u276f 1. Yes\" is selected"},
      {"dialog phrase, table order", "claude", {"approve this?", "continue (y/n)"}, "", ScreenKind::Dialog,
       "dialog: \"(y/n)\" on screen"},
      {"phrase as stored", "claude", {"Do You Want To proceed?"}, "", ScreenKind::Dialog,
       "dialog: \"do you want to\" on screen"},
      {"busy without prompt", "claude", {"esc to interrupt"}, "", ScreenKind::Busy,
       "working: \"esc to interrupt\" on screen"},
      {"nothing", "claude", {"$ ls"}, "", ScreenKind::Unknown, "input prompt not recognised"},
      {"19 rules are no rule", "claude", {"\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                                           "\u2500\u2500\u2500\u2500\u2500\u2500", "\u276f "}, "", ScreenKind::Dialog,
       "dialog: \"\u276f\" is selected"},
      {"no signatures", "gemini", {"esc to interrupt"}, "", ScreenKind::Unknown, "no screen signatures for this engine"},
      {"shell", "shell", {kRule, "\u276f ", kRule}, "", ScreenKind::Unknown, "no screen signatures for this engine"},
      {"codex prompt", "codex", {"> done", "", "\u203a ", "", "  ? for shortcuts"}, "", ScreenKind::Prompt,
       "input prompt on screen"},
      {"codex numbered option", "codex", {"Allow command?", "\u203a 1. Allow", "", "  2. Deny"}, "", ScreenKind::Dialog,
       "dialog: \"\u203a 1. Allow\" is selected"},
      {"codex lone number", "codex", {"\u203a 1."}, "", ScreenKind::Draft, "the input line already holds \"1.\""},
      {"codex draft over two rows", "codex", {"\u203a write the", "  report"}, "", ScreenKind::Draft,
       "the input line already holds \"write the report\""},
      {"codex too much below", "codex", {"\u203a ", "", "a", "b", "c", "d", "e"}, "", ScreenKind::Unknown,
       "input prompt not recognised"},
  };
  for (const auto& c : cases) {
    auto state = screen_state(c.engine, draw(c.lines, c.cursor));
    EXPECT_EQ(kind_name(state.kind), kind_name(c.kind)) << c.name;
    EXPECT_EQ(state.reason, c.reason) << c.name;
  }
}

TEST(AgentScreenReading, SnapshotRowsCursorAndWideCharacters) {
  ScreenModel screen(4, 20);
  // The Chinese character fills two cells but appears once in the row text, with no filler for its
  // second cell. The last sequence hides the cursor, so the snapshot has none.
  screen.feed(sgr_rewrite("", "ab\x1b[3mit\x1b[23m   c\r\n\xE6\xBC\xA2x\x1b[?25l").text);
  auto snapshot = screen_snapshot(screen);
  EXPECT_EQ(snapshot.rows[0], "abit   c");  // the program's italic request is dropped
  EXPECT_EQ(snapshot.plain_rows[0], "abit   c");
  EXPECT_EQ(snapshot.rows[1], "\xE6\xBC\xA2x");
  EXPECT_FALSE(snapshot.cursor);
  // Writing goes on where the first feed stopped: two cells for the wide character and one for x
  // put "dim" at column 3 and "!" at 6, which leaves the cursor at column 7, counted from 0. In
  // `plain_rows` the faint word becomes three spaces, so later text keeps its column.
  screen.feed(sgr_rewrite("", "\x1b[?25h\x1b[2mdim\x1b[22m!").text);
  snapshot = screen_snapshot(screen);
  EXPECT_EQ(snapshot.rows[1], "\xE6\xBC\xA2xdim!");
  EXPECT_EQ(snapshot.plain_rows[1], "\xE6\xBC\xA2x   !");
  EXPECT_EQ(snapshot.cursor, (std::pair<std::size_t, std::size_t>{1, 7}));
  EXPECT_EQ(screen_excerpt("  a \n b  "), "a b");
}

// A listed record corrects a stale hook state from the screen once the user typed after the
// agent's last hook call; the stored state never changes.
TEST(AgentScreenReading, ListedHookStateFollowsTheScreen) {
  // Read once, so that all times in the table share one base. The code under test may see a
  // slightly later clock, so the ages used stay well away from the quiet limit.
  const std::uint64_t now = static_cast<std::uint64_t>(now_ms());
  // The user typed one second after the hook call, which is what allows a correction at all.
  const std::uint64_t hook_at = now - 10000, typed = now - 9000;
  const std::vector<std::string> prompt = {kRule, "\u276f ", kRule};
  const std::vector<std::string> draft = {kRule, "\u276f half a thought", kRule};
  const std::vector<std::string> dialog = {"Do you want to proceed?", "\u276f 1. Yes", "  2. No"};
  const std::vector<std::string> unreadable = {"$ ls"};
  struct Case {
    std::string name;
    HookStateKind stored;
    std::vector<std::string> screen;
    // Absolute times in milliseconds; no value means it never happened.
    std::optional<std::uint64_t> input, own_output;
    bool running;
    HookStateKind listed;
    // The hook's own time when the record is left alone, otherwise the time the corrected state is
    // taken to have begun.
    std::uint64_t since;
  };
  // A prompt turns into Ready only after quiet: own output 1 second old still gives Working, 5
  // seconds old gives Ready. Ready then counts from the later of typing and own output, so output
  // at now - 5000 beats typing at now - 9000. A draft gives Working since the typing. A dialog or
  // an unrecognised screen leaves the record alone, as does input even one millisecond before the
  // hook call.
  const Case cases[] = {
      {"asking, typed, prompt long quiet", HookStateKind::Asking, prompt, typed, std::nullopt, true,
       HookStateKind::Ready, typed},
      {"asking, typed, prompt, recent own output", HookStateKind::Asking, prompt, typed, now - 1000, true,
       HookStateKind::Working, typed},
      {"asking, typed, own output long ago", HookStateKind::Asking, prompt, typed, now - 5000, true,
       HookStateKind::Ready, now - 5000},
      {"asking, dialog still open", HookStateKind::Asking, dialog, typed, std::nullopt, true, HookStateKind::Asking,
       hook_at},
      {"asking, unreadable screen", HookStateKind::Asking, unreadable, typed, std::nullopt, true,
       HookStateKind::Asking, hook_at},
      {"asking, draft in the input line", HookStateKind::Asking, draft, typed, std::nullopt, true,
       HookStateKind::Working, typed},
      {"working, prompt long quiet", HookStateKind::Working, prompt, typed, std::nullopt, true, HookStateKind::Ready,
       typed},
      {"typed before the hook call", HookStateKind::Asking, prompt, hook_at - 1, std::nullopt, true,
       HookStateKind::Asking, hook_at},
      {"never typed", HookStateKind::Working, prompt, std::nullopt, std::nullopt, true, HookStateKind::Working,
       hook_at},
      {"not running", HookStateKind::Asking, prompt, typed, std::nullopt, false, HookStateKind::Asking, hook_at},
      {"failed stays failed", HookStateKind::Failed, prompt, typed, std::nullopt, true, HookStateKind::Failed,
       hook_at},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInfo info;
    // The same size as in draw, so the 40-column rules fit here as well.
    info.rows = 12;
    info.cols = 60;
    info.agent_id = "claude";
    info.running = c.running;
    info.last_input_ms = c.input;
    info.last_own_output_ms = c.own_output;
    AgentHookState hook{c.stored, hook_at, "PreToolUse", hook_at};
    // These two values are set to show which details of the hook survive a correction.
    hook.doing = "asks: which branch?";
    hook.subagents = 2;
    info.hook = hook;
    // Built straight from the record, so whether it counts as running is just what the case says.
    TerminalSession session(info, std::nullopt, std::nullopt);
    std::string text = "\x1b[H\x1b[2J";
    for (std::size_t i = 0; i < c.screen.size(); ++i) text += (i ? "\r\n" : "") + c.screen[i];
    session.screen.feed(sgr_rewrite("", text).text);

    auto listed = terminal_info_with_state(session);
    ASSERT_TRUE(listed.hook);
    EXPECT_EQ(hook_state_name(listed.hook->state), hook_state_name(c.listed));
    EXPECT_EQ(listed.hook->since_ms, c.since);
    bool changed = c.listed != c.stored;
    // What the agent was doing belongs to the old state, so any correction drops it.
    EXPECT_EQ(listed.hook->doing.has_value(), !changed);
    // Subagents are cleared only by a correction to Ready; one from Asking to Working keeps both.
    EXPECT_EQ(listed.hook->subagents, c.listed == HookStateKind::Ready && changed ? 0u : 2u);
    // Read again after listing, to show that the correction was made on a copy.
    auto stored = session.info_copy().hook;
    EXPECT_EQ(stored->state, c.stored);
    EXPECT_EQ(stored->doing, "asks: which branch?");
  }
  // No hook call yet: the record is listed as it is.
  TerminalInfo shell;
  shell.rows = 4;
  shell.cols = 10;
  // Input is set here, so only the absence of a hook keeps a state from being listed.
  shell.last_input_ms = typed;
  TerminalSession plain(shell, std::nullopt, std::nullopt);
  EXPECT_FALSE(terminal_info_with_state(plain).hook);
}

}  // namespace
}  // namespace zuvo::terminals
