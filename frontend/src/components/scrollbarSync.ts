import type { Terminal } from "@xterm/xterm";

// The emulator moves its scrollbar (its height and position, through the scrollbar's own layout) on
// every line its output scrolls: for streaming output that is most of the cost of parsing, since a
// narrow pane scrolls several rows per line. Within one parse the scrollbar is moved once, at its
// end, to where the per-line moves would have left it; between parses it is always up to date, so
// wheel and key scrolling start from the right place. The parts are internal to the emulator: a
// version without them keeps moving the scrollbar per line.

interface Internals {
  _core?: {
    _viewport?: { _sync?: (ydisp?: number) => void };
    _inputHandler?: { parse?: (...args: unknown[]) => unknown };
  };
}

export function scrollbarOncePerParse(term: Terminal): boolean {
  const core = (term as unknown as Internals)._core;
  const viewport = core?._viewport;
  const input = core?._inputHandler;
  if (!viewport || !input || typeof viewport._sync !== "function" || typeof input.parse !== "function") return false;
  const sync = viewport._sync.bind(viewport);
  const parse = input.parse.bind(input);
  let parsing = false;
  let moved = false;
  input.parse = (...args: unknown[]) => {
    parsing = true;
    try {
      return parse(...args);
    } finally {
      parsing = false;
      if (moved) {
        moved = false;
        sync();
      }
    }
  };
  viewport._sync = (ydisp?: number) => {
    if (!parsing) return sync(ydisp);
    // Moves asked for while parsing are the scrolled lines' own: they follow the buffer's position.
    moved = true;
  };
  return true;
}
