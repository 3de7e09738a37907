import { afterEach, describe, expect, it, vi } from "vitest";
import { Terminal } from "@xterm/xterm";
import { scrollbarOncePerParse } from "../../src/components/scrollbarSync";

// The scrollbar follows a parse once instead of once per scrolled line, through the emulator's
// internals; an upgrade of xterm.js that moves them must show here rather than as slow panes.
type Viewport = { _sync: (ydisp?: number) => void };
type InputHandler = { parse: (...args: unknown[]) => unknown };

/**
 * A terminal whose scrollbar moves made while its output is parsed are counted (with the ydisp each
 * asked for), and all its moves besides; `once` applies the change. The emulator also queues one
 * move per frame after a scroll, which lands whenever the frame does: it is counted only in `all`.
 */
function counted(once: boolean) {
  const host = document.createElement("div");
  document.body.append(host);
  const term = new Terminal({ cols: 20, rows: 5 });
  term.open(host);
  const core = (term as unknown as { _core: { _viewport: Viewport; _inputHandler: InputHandler } })._core;
  const viewport = core._viewport;
  const moves: (number | undefined)[] = [];
  const all: (number | undefined)[] = [];
  let parsing = false;
  const real = viewport._sync.bind(viewport);
  viewport._sync = (ydisp) => {
    all.push(ydisp);
    if (parsing) moves.push(ydisp);
    real(ydisp);
  };
  const applied = once ? scrollbarOncePerParse(term) : false;
  const parse = core._inputHandler.parse.bind(core._inputHandler);
  core._inputHandler.parse = (...args) => {
    parsing = true;
    try {
      return parse(...args);
    } finally {
      parsing = false;
    }
  };
  const write = (data: string) => new Promise<void>((resolve) => term.write(data, resolve));
  return { term, host, viewport, moves, all, applied, write };
}

const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i} that is long enough to wrap once\r\n`).join("");

describe("the terminal's scrollbar while output is parsed", () => {
  afterEach(() => {
    document.body.replaceChildren();
    vi.unstubAllGlobals();
  });

  it("moves once per parse, to the buffer's position, and at once outside a parse", async () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    // Without the change the emulator moves it for every scrolled row: what the change is for.
    const before = counted(false);
    await before.write(lines(40));
    expect(before.moves.length).toBeGreaterThanOrEqual(40);

    const after = counted(true);
    expect(after.applied).toBe(true);
    await after.write(lines(40));
    expect(after.moves).toEqual([undefined]);
    expect(after.term.buffer.active.baseY).toBe(before.term.buffer.active.baseY);
    await after.write("no scroll");
    expect(after.moves).toEqual([undefined]);
    after.viewport._sync(3);
    expect(after.all.at(-1)).toBe(3);
    before.term.dispose();
    after.term.dispose();
  });

  it("leaves an emulator without those parts alone", () => {
    expect(scrollbarOncePerParse({} as Terminal)).toBe(false);
  });
});
