// @vitest-environment node
import { describe, expect, it } from "vitest";
import { formatAge, nextAgeChange } from "../../src/base/format";

describe("agent age", () => {
  it.each([
    [-5000, "0s"],
    [0, "0s"],
    [59_999, "59s"],
    [60_000, "1m"],
    [61_000, "1m"],
    [3_599_999, "59m"],
    [3_600_000, "1h 0m"],
    [3_600_000 + 59 * 60_000 + 59_000, "1h 59m"],
    [26 * 3_600_000 + 5 * 60_000, "26h 5m"],
  ])("%d ms is %s", (ms, text) => {
    expect(formatAge(ms)).toBe(text);
  });
});

describe("when the age next reads differently", () => {
  // The text holds until the moment named, and changes there: a view redraws exactly then.
  it.each([-5000, 0, 999, 1000, 58_999, 59_000, 59_999, 60_000, 61_500, 3_599_999, 3_600_000, 3_659_999, 90_000_000])("at %d ms of age", (age) => {
    const started = 1_000_000;
    const now = started + age;
    const at = nextAgeChange(started, now);
    expect(at).toBeGreaterThan(now);
    expect(formatAge(at - 1 - started)).toBe(formatAge(now - started));
    expect(formatAge(at - started)).not.toBe(formatAge(now - started));
  });
});
