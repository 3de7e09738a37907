// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { answerUtterance, type UtteranceDeps } from "../../src/voice/utterance";

function deps(overrides: Partial<UtteranceDeps> = {}): UtteranceDeps & { replies: unknown[][]; ran: string[] } {
  const replies: unknown[][] = [];
  const ran: string[] = [];
  return {
    commandsOn: () => true,
    plan: (text) => (text === "new terminal" ? { said: "New terminal" } : null),
    reply: async (...args) => {
      replies.push(args);
      return true;
    },
    run: (action) => void ran.push(action.said),
    ...overrides,
    replies,
    ran,
  };
}

describe("answerUtterance", () => {
  it("answers a command it can run and runs it once the program still waits", async () => {
    const d = deps();
    await answerUtterance({ id: 7, text: "new terminal", source: null }, d);
    expect(d.replies).toEqual([[7, true, "New terminal"]]);
    expect(d.ran).toEqual(["New terminal"]);
  });

  it("answers not handled for other words and with voice commands off", async () => {
    const d = deps();
    await answerUtterance({ id: 1, text: "lorem ipsum", source: "x" }, d);
    const off = deps({ commandsOn: () => false });
    await answerUtterance({ id: 2, text: "new terminal", source: null }, off);
    expect(d.replies).toEqual([[1, false, null]]);
    expect(off.replies).toEqual([[2, false, null]]);
    expect([...d.ran, ...off.ran]).toEqual([]);
  });

  it("runs nothing when the program gave up waiting or the reply failed", async () => {
    const late = deps({ reply: async () => false });
    await answerUtterance({ id: 3, text: "new terminal", source: null }, late);
    const failed = deps({ reply: vi.fn().mockRejectedValue(new Error("gone")) });
    await answerUtterance({ id: 4, text: "new terminal", source: null }, failed);
    expect([...late.ran, ...failed.ran]).toEqual([]);
  });
});
