// @vitest-environment node
import { describe, expect, it } from "vitest";
import { CoverClock, findInputBox, SHOW_TYPED_AFTER_MS } from "../../src/terminal/inputBoxCover";

const RULE = "─".repeat(40);

describe("Claude Code's input box", () => {
  it.each([
    ["an empty box between rules", ["> done", RULE, "❯ ", RULE, "? for shortcuts"], { top: 1, bottom: 3, text: "" }],
    ["typed text over two rows", ["out", RULE, "❯ fix the", "  tests please", RULE], { top: 1, bottom: 4, text: "fix the\n  tests please" }],
    ["heavy rules and an indented prompt", ["━".repeat(30), "  ❯ go", "━".repeat(30)], { top: 0, bottom: 2, text: "go" }],
    ["the last prompt row counts", [RULE, "❯ old", RULE, "reply", RULE, "❯ new", RULE], { top: 4, bottom: 6, text: "new" }],
    ["no rule above", ["text", "❯ hi", RULE], null],
    ["no closing rule", [RULE, "❯ hi", "more"], null],
    ["a rule too short", ["─".repeat(19), "❯ hi", RULE], null],
    ["a rule with other characters", [`${"─".repeat(25)}x`, "❯ hi", RULE], null],
    ["no prompt", [RULE, "> hi", RULE], null],
  ])("%s", (_name, rows, expected) => {
    expect(findInputBox(rows)).toEqual(expected);
  });

  it("covers an empty box always and typed text only for a while from when it first appeared", () => {
    const clock = new CoverClock();
    const empty = { top: 0, bottom: 2, text: "" };
    const typed = { top: 0, bottom: 2, text: "ls" };
    expect(clock.decide(empty, 0)).toEqual({ covered: true, recheckInMs: null });
    expect(clock.decide(typed, 1000)).toEqual({ covered: true, recheckInMs: SHOW_TYPED_AFTER_MS + 20 });
    expect(clock.decide({ ...typed, text: "ls -l" }, 1000 + SHOW_TYPED_AFTER_MS - 1)).toEqual({ covered: true, recheckInMs: 21 });
    expect(clock.decide(typed, 1000 + SHOW_TYPED_AFTER_MS)).toEqual({ covered: false, recheckInMs: null });
    // Emptied and typed again: a new deadline.
    expect(clock.decide(empty, 5000).covered).toBe(true);
    expect(clock.decide(typed, 6000)).toEqual({ covered: true, recheckInMs: SHOW_TYPED_AFTER_MS + 20 });
    expect(clock.decide(null, 6100)).toEqual({ covered: false, recheckInMs: null });
  });
});
