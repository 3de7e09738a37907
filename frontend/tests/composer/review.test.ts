// @vitest-environment node
import { describe, expect, it } from "vitest";
import { reviewOfferText, reviewTask } from "../../src/composer/review";

describe("independent review", () => {
  it.each([
    ["general", ""],
    ["security", " Pay particular attention to security."],
    ["performance", " Pay particular attention to performance."],
  ] as const)("the task for the %s focus", (focus, extra) => {
    const task = reviewTask({ task: "Add a health check", config: { command: " npm test ", maxRounds: 2, timeoutSecs: 600, focus } });
    expect(task).toBe(
      "Review the uncommitted changes in this repository (run `git diff`). They were made for this task:\nAdd a health check\n\n" +
        `Look for bugs, regressions, missing tests and unclear code.${extra} \`npm test\` already passes. Do not change files; reply with findings ranked by severity.`,
    );
  });

  it("the offer names plan mode only for agents with modes", () => {
    expect(reviewOfferText("Claude Code", "npm test", true)).toBe(
      "KESTRIX verified the work with `npm test`. A reviewer is another Claude Code session that reads the diff without changing files (plan mode). It uses your Claude Code account like any other session.",
    );
    expect(reviewOfferText("Aider", "make", false)).toBe(
      "KESTRIX verified the work with `make`. A reviewer is another Aider session that reads the diff without changing files. It uses your Aider account like any other session.",
    );
  });
});
