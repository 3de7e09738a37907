// @vitest-environment node
import { describe, expect, it } from "vitest";
import { endLabel, endPhrase } from "../../src/sessions/sessionEnd";

describe("how an ended session is named", () => {
  it.each([
    [{ exitCode: 137, stoppedBy: "by the mission when its task was done" }, "Stopped", "stopped by the mission when its task was done"],
    [{ exitCode: 2, stoppedBy: null }, "Exited (2)", "exited with code 2"],
    [{ exitCode: null }, "Exited", "exited"],
  ])("%o", (end, label, phrase) => {
    expect(endLabel(end)).toBe(label);
    expect(endPhrase(end)).toBe(phrase);
  });
});
