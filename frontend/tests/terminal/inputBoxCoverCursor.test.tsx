import { act, useRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { useInputBoxCover } from "../../src/terminal/useInputBoxCover";
import type { PaneTerminal } from "../../src/terminal/paneTerminal";

// The cover over Claude Code's input box tells the emulator when the cursor is under it, so that a
// blink nobody sees does not redraw the pane.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const RULE = "─".repeat(30);

/** An emulator showing `rows`, its cursor on `cursorY`; what the cover told it is in `hidden`. */
function standIn(rows: string[], cursorY: number) {
  const hidden: boolean[] = [];
  const renders: (() => void)[] = [];
  const element = document.createElement("div");
  element.appendChild(document.createElement("div")).className = "xterm-screen";
  const lines = { current: rows };
  const term = {
    rows: rows.length,
    element,
    onRender: (listener: () => void) => {
      renders.push(listener);
      return { dispose: () => renders.splice(renders.indexOf(listener), 1) };
    },
    buffer: {
      active: {
        viewportY: 0,
        cursorY,
        getNullCell: () => ({ chars: "", getWidth: () => 1, getChars() { return this.chars; }, isDim: () => 0 }),
        getLine: (y: number) => ({
          length: lines.current[y]?.length ?? 0,
          getCell: (x: number, cell: { chars: string }) => {
            cell.chars = lines.current[y][x] ?? "";
          },
        }),
      },
    },
  };
  const pane = { emulator: { term, hideCursor: (now: boolean) => hidden.push(now) } } as unknown as PaneTerminal;
  return { pane, hidden, lines, redraw: () => renders.forEach((f) => f()) };
}

function Cover({ pane }: { pane: PaneTerminal }) {
  const body = useRef<HTMLDivElement>(null);
  useInputBoxCover(pane, true, body);
  return <div ref={body} />;
}

let root: Root | null = null;
let host: HTMLDivElement | null = null;

function show(pane: PaneTerminal): void {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(<Cover pane={pane} />));
}

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host?.remove();
});

describe("the cursor under the input box's cover", () => {
  it.each([
    { case: "in the empty box", cursorY: 2, hidden: true },
    { case: "above the box, in the agent's output", cursorY: 0, hidden: false },
  ])("is hidden from the emulator only while covered: $case", ({ cursorY, hidden }) => {
    const agent = standIn(["reply: 12 characters", RULE, "❯ ", RULE, "? for shortcuts"], cursorY);
    show(agent.pane);
    expect(agent.hidden.at(-1)).toBe(hidden);
    act(() => root!.unmount());
    root = null;
    expect(agent.hidden.at(-1)).toBe(false);
  });

  it("is seen again once the box is gone from the screen", async () => {
    const agent = standIn(["", RULE, "❯ ", RULE, "? for shortcuts"], 2);
    show(agent.pane);
    expect(agent.hidden.at(-1)).toBe(true);
    agent.lines.current = ["Do you want to proceed?", "❯ 1. Yes", "  2. No", "", "Esc to cancel"];
    agent.redraw();
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    expect(agent.hidden.at(-1)).toBe(false);
  });
});
