import type { Terminal } from "@xterm/xterm";
import { useEffect, useRef, useState, type RefObject } from "react";
import { CoverClock, findInputBox } from "./inputBoxCover";
import type { PaneTerminal } from "./paneTerminal";

// Keeps the cover over Claude Code's input box in step with the emulator: read again on every
// render (at most once per animation frame) and when a typed text's grace time runs out.

export interface CoverRect {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** The visible rows with dim cells (placeholder text) read as blanks. */
function visibleRows(term: Terminal): string[] {
  const buffer = term.buffer.active;
  const cell = buffer.getNullCell();
  const rows: string[] = [];
  for (let y = 0; y < term.rows; y += 1) {
    const line = buffer.getLine(buffer.viewportY + y);
    let text = "";
    for (let x = 0; line && x < line.length; x += 1) {
      line.getCell(x, cell);
      if (cell.getWidth() === 0) continue;
      const chars = cell.getChars();
      text += !chars || cell.isDim() ? " " : chars;
    }
    rows.push(text);
  }
  return rows;
}

/** The cover's rectangle in `body`'s coordinates while the box is covered, and whether it is. */
export function useInputBoxCover(pane: PaneTerminal | null, enabled: boolean, body: RefObject<HTMLElement | null>): { rect: CoverRect | null; covered: RefObject<boolean> } {
  const [rect, setRect] = useState<CoverRect | null>(null);
  const covered = useRef(false);
  useEffect(() => {
    const emulator = pane?.emulator;
    const term = emulator?.term;
    if (!enabled || !emulator || !term) {
      covered.current = false;
      setRect(null);
      return;
    }
    const clock = new CoverClock();
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const evaluate = () => {
      frame = 0;
      const box = findInputBox(visibleRows(term));
      const decision = clock.decide(box, Date.now());
      if (timer) clearTimeout(timer);
      timer = decision.recheckInMs !== null ? setTimeout(evaluate, decision.recheckInMs) : null;
      const screen = term.element?.querySelector<HTMLElement>(".xterm-screen");
      const host = body.current;
      covered.current = decision.covered && !!box;
      const cursorRow = term.buffer.active.cursorY;
      emulator.hideCursor(covered.current && !!box && cursorRow >= box.top && cursorRow <= box.bottom);
      if (!decision.covered || !box || !screen || !host) return setRect(null);
      const area = screen.getBoundingClientRect();
      const origin = host.getBoundingClientRect();
      const rowHeight = area.height / term.rows;
      const next = { top: area.top - origin.top + box.top * rowHeight, left: area.left - origin.left, width: area.width, height: (box.bottom - box.top + 1) * rowHeight };
      setRect((old) => (old && old.top === next.top && old.left === next.left && old.width === next.width && old.height === next.height ? old : next));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(evaluate);
    };
    const render = term.onRender(schedule);
    // The screen's size settles after a resize has drawn: measure again once it has.
    const sizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    const screen = term.element?.querySelector<HTMLElement>(".xterm-screen");
    if (screen) sizes?.observe(screen);
    if (body.current) sizes?.observe(body.current);
    evaluate();
    return () => {
      render.dispose();
      sizes?.disconnect();
      if (frame) cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
      covered.current = false;
      emulator.hideCursor(false);
    };
  }, [pane, pane?.emulator, enabled, body]);
  return { rect, covered };
}
