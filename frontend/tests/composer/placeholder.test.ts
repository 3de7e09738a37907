// @vitest-environment node
import { describe, expect, it } from "vitest";
import { fittingPlaceholder } from "../../src/composer/placeholder";

// The placeholder is the longest text of the composer's situation that fits the box; here a text
// fits when it has at most `width` characters.

const upTo = (width: number) => (text: string) => text.length <= width;
const claude = { title: "Claude Code", key: "Enter", kestrix: false, working: false };

describe("composer placeholder", () => {
  it.each([
    [200, claude, "Message Claude Code · Enter to send · Alt+Enter to queue · Ctrl+K for actions"],
    [70, claude, "Message Claude Code · Enter to send · Alt+Enter to queue"],
    [40, claude, "Message Claude Code · Enter to send"],
    [20, claude, "Message Claude Code"],
    [12, claude, "Message…"],
    [3, claude, "Message…"],
    [200, { ...claude, key: "Ctrl+Enter" }, "Message Claude Code · Ctrl+Enter to send · Alt+Enter to queue · Ctrl+K for actions"],
    [200, { ...claude, working: true }, "Claude Code is working · Enter queues a message · Alt+Shift+Enter interrupts first"],
    [60, { ...claude, working: true }, "Claude Code is working · Enter queues a message"],
    [30, { ...claude, working: true, key: "Ctrl+Enter" }, "Working · Ctrl+Enter queues"],
    [20, { ...claude, working: true }, "Queue a message…"],
    [200, { ...claude, kestrix: true, working: true }, "KESTRIX task for Claude Code · Enter to start"],
    [40, { ...claude, kestrix: true }, "KESTRIX task · Enter to start"],
    [10, { ...claude, kestrix: true }, "KESTRIX task…"],
  ])("at %i characters: %j", (width, situation, text) => {
    expect(fittingPlaceholder(situation, upTo(width))).toBe(text);
  });
});
