// @vitest-environment node
import { describe, expect, it } from "vitest";
import { browserFailureText } from "../../src/panes/browser/failureText";

const HINT = ". The external-browser button opens the page in your own browser.";

describe("browserFailureText", () => {
  it.each([
    ["The browser keeps closing", `The browser keeps closing${HINT}`],
    ["chromium is not installed.", `Chromium is not installed${HINT}`],
    // Only the one final stop goes: an ellipsis keeps two of its dots, and inner stops stay.
    ["waited for v1.2...", `Waited for v1.2..${HINT}`],
    ["the pane a.b is gone.\n", `The pane a.b is gone${HINT}`],
    ["élan failed", `Élan failed${HINT}`],
    ["42 panes are open", `42 panes are open${HINT}`],
  ])("%j reads %j", (message, expected) => {
    expect(browserFailureText(message)).toBe(expected);
  });
});
