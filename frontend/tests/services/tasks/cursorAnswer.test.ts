// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

const terminalWrite = vi.fn();
vi.mock("../../../src/ipc/api", () => ({ api: { terminals: { terminalWrite: (...a: unknown[]) => terminalWrite(...a) } } }));

import { CursorAnswer } from "../../../src/services/tasks/cursorAnswer";

const ANSWER = "\x1b[1;1R";

describe("the first cursor-position query of a spawned terminal", () => {
  beforeEach(() => terminalWrite.mockReset().mockResolvedValue(null));

  it.each([
    ["after the id", ["id", "x\x1b[6n", "\x1b[6n"]],
    ["before the id", ["x\x1b[6n", "id", "\x1b[6n"]],
    ["twice before the id", ["\x1b[6n", "\x1b[6n", "id"]],
  ])("is answered once when it comes %s", (_, steps) => {
    const cursor = new CursorAnswer();
    for (const step of steps) {
      if (step === "id") cursor.started(7);
      else cursor.see(step);
    }
    expect(terminalWrite.mock.calls).toEqual([[{ id: 7, data: ANSWER }]]);
  });

  it("is not answered without a query", () => {
    const cursor = new CursorAnswer();
    cursor.see("plain output");
    cursor.started(7);
    cursor.see("more");
    expect(terminalWrite).not.toHaveBeenCalled();
  });
});
