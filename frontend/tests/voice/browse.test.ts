// @vitest-environment node
import { describe, expect, it } from "vitest";
import { browseTo } from "../../src/voice/browse";

// "Open site …" goes to the Browser pane in use; a new pane opens only without one, or when the
// pane makes no address of the words.

describe("browseTo", () => {
  it.each([
    ["a pane in use goes there", { takes: true }, ["pane example.com"]],
    ["words the pane cannot open go to a new pane", { takes: false }, ["pane example.com", "new"]],
    ["without a pane a new one opens", null, ["new"]],
  ])("%s", (_case, pane, expected) => {
    const log: string[] = [];
    const ops = pane && { open: (address: string) => (log.push(`pane ${address}`), pane.takes) };
    browseTo("example.com", ops, () => log.push("new"));
    expect(log).toEqual(expected);
  });
});
