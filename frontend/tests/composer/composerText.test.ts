// @vitest-environment node
import { describe, expect, it } from "vitest";
import { checkMessage, codePointLength, MESSAGE_LIMIT, runSummary } from "../../src/composer/composerText";
import type { KestrixRun } from "../../src/ipc/composerTypes";

describe("composer text", () => {
  it("counts code points, not UTF-16 units", () => {
    expect(codePointLength("😀😀")).toBe(2);
    expect(checkMessage("😀".repeat(MESSAGE_LIMIT), true)).toEqual({ ok: true, text: "😀".repeat(MESSAGE_LIMIT) });
    expect(checkMessage("😀".repeat(MESSAGE_LIMIT + 1), true).ok).toBe(false);
  });

  it.each([
    ["  \r\n ", true, "The message is empty."],
    ["bell\u0007", true, "The message contains control characters."],
    ["c1 \u0085", true, "The message contains control characters."],
    ["two\nlines", false, "This agent has not enabled bracketed paste, so a multi-line message would be submitted line by line. Put it on one line."],
  ])("refuses %j", (text, paste, notice) => {
    expect(checkMessage(text, paste)).toEqual({ ok: false, notice });
  });

  it.each([
    [" a\r\nb ", true, "a\nb"],
    ["two\nlines", null, "two\nlines"],
    ["one line", false, "one line"],
    ["tab\tinside", true, "tab\tinside"],
  ])("takes %j", (text, paste, normal) => {
    expect(checkMessage(text, paste)).toEqual({ ok: true, text: normal });
  });
});

describe("run summary", () => {
  const run = (patch: Partial<KestrixRun>): KestrixRun => ({
    target: "p", sessionId: 1, config: { command: " npm test ", maxRounds: 3, timeoutSecs: 60, focus: "general" },
    task: "t", phase: "working", round: 0, startedMs: 0, endedMs: null, verifications: [], awaiting: 1, note: null, ...patch,
  });
  it.each([
    [{ phase: "passed", round: 1 }, "verified: `npm test` passed after 1 correction round"],
    [{ phase: "passed", round: 2 }, "verified: `npm test` passed after 2 correction rounds"],
    [{ phase: "passed", round: 0 }, "verified: `npm test` passed"],
    [{ phase: "failed", note: "the agent stopped" }, "not verified: the agent stopped"],
    [{ phase: "verifying" }, "running `npm test`…"],
    [{ phase: "working", round: 2 }, "the agent is working on correction round 2 of 3"],
  ] as [Partial<KestrixRun>, string][])("%j", (patch, line) => {
    expect(runSummary(run(patch))).toBe(line);
  });
});
