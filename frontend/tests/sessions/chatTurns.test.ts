// @vitest-environment node
import { describe, expect, it } from "vitest";
import { chatTurnsOf, keepChatTurnsOf, publishChatTurns } from "../../src/sessions/chatTurns";

describe("chat turns kept for tracking", () => {
  it("forgets a session once it leaves the list, and keeps one the list has not shown yet", () => {
    const turns = (reply: string) => ({ sent: ["hello"], reply });
    publishChatTurns(1, turns("one"));
    publishChatTurns(2, turns("two"));
    keepChatTurnsOf(new Set([1, 2]));
    publishChatTurns(3, turns("three"));
    keepChatTurnsOf(new Set([2]));
    expect(chatTurnsOf(1)).toBeNull();
    expect(chatTurnsOf(2)?.reply).toBe("two");
    expect(chatTurnsOf(3)?.reply).toBe("three");
    keepChatTurnsOf(new Set([3]));
    expect(chatTurnsOf(2)).toBeNull();
    expect(chatTurnsOf(3)?.reply).toBe("three");
  });
});
