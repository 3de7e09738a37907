import { createStore } from "../store/store";
import { CURSOR_ANSWER, CURSOR_QUERY } from "../base/outputLines";

// Pseudoterminals that extensions drive: their output is kept (the last 200,000 characters) until
// a pane attaches, then goes to that pane; the pane's input, size and close go back to the host.

export const PTY_BUFFER_LIMIT = 200_000;
export const PTY_ENDED_TEXT = "The terminal process has ended.";

export interface PtyState {
  buffers: Record<string, string>;
  names: Record<string, string>;
  exited: Record<string, number | null>;
}

export const ptyStore = createStore<PtyState>({ buffers: {}, names: {}, exited: {} });

/** Where a pseudoterminal's traffic goes in the host. */
export interface PtyHost {
  notify(method: string, ...args: unknown[]): void;
}

interface Attached {
  write(data: string): void;
}

const attached = new Map<string, Attached>();
const answered = new Set<string>();
let host: PtyHost | null = null;
const exitListeners = new Map<string, (code: number | null) => void>();
const outputListeners = new Map<string, (data: string) => void>();

export function setPtyHost(next: PtyHost | null): void {
  host = next;
}

/** Starts keeping a pseudoterminal's output under its name. */
export function openPty(id: string, name: string): void {
  ptyStore.set((s) => ({ ...s, buffers: { ...s.buffers, [id]: "" }, names: { ...s.names, [id]: name } }));
}

/** Called once with the exit code when the pseudoterminal ends. */
export function onPtyExit(id: string, listener: (code: number | null) => void): void {
  exitListeners.set(id, listener);
}

/** Called with what the extension writes, until the pseudoterminal ends. */
export function onPtyOutput(id: string, listener: (data: string) => void): void {
  outputListeners.set(id, listener);
}

export function ptyWrite(id: string, data: string): void {
  // The first cursor-position query is answered as if at the top left; later ones are the pane's.
  if (!answered.has(id) && data.includes(CURSOR_QUERY)) {
    answered.add(id);
    host?.notify("terminal.ptyInput", id, CURSOR_ANSWER);
  }
  outputListeners.get(id)?.(data);
  const pane = attached.get(id);
  if (pane) return pane.write(data);
  ptyStore.set((s) => {
    const kept = (s.buffers[id] ?? "") + data;
    return { ...s, buffers: { ...s.buffers, [id]: kept.length > PTY_BUFFER_LIMIT ? kept.slice(kept.length - PTY_BUFFER_LIMIT) : kept } };
  });
}

export function ptyExit(id: string, code: number | null): void {
  if (id in ptyStore.get().exited) return;
  ptyStore.set((s) => ({ ...s, exited: { ...s.exited, [id]: code } }));
  outputListeners.delete(id);
  ptyWrite(id, `\r\n${PTY_ENDED_TEXT}\r\n`);
  exitListeners.get(id)?.(code);
  exitListeners.delete(id);
  host?.notify("terminal.closed", id, code);
}

export function ptyName(id: string, name: string): void {
  ptyStore.set((s) => ({ ...s, names: { ...s.names, [id]: name } }));
}

/** A pane shows the pseudoterminal: what was kept is written first, then the live output. */
export function attachPty(id: string, pane: Attached, columns: number, rows: number): () => void {
  const kept = ptyStore.get().buffers[id] ?? "";
  if (kept) pane.write(kept);
  attached.set(id, pane);
  ptyStore.set((s) => ({ ...s, buffers: { ...s.buffers, [id]: "" } }));
  if (!(id in ptyStore.get().exited)) host?.notify("terminal.ptyOpen", id, columns, rows);
  return () => {
    if (attached.get(id) === pane) attached.delete(id);
  };
}

export function ptyInput(id: string, data: string): void {
  if (!(id in ptyStore.get().exited)) host?.notify("terminal.ptyInput", id, data);
}

export function ptyResize(id: string, columns: number, rows: number): void {
  if (!(id in ptyStore.get().exited)) host?.notify("terminal.ptyResize", id, columns, rows);
}

/** The pane closed: the extension hears it, and the terminal is gone. */
export function ptyClosed(id: string): void {
  if (!(id in ptyStore.get().names)) return;
  attached.delete(id);
  answered.delete(id);
  if (!(id in ptyStore.get().exited)) {
    host?.notify("terminal.ptyClose", id);
    host?.notify("terminal.closed", id, null);
  }
  outputListeners.delete(id);
  exitListeners.get(id)?.(null);
  exitListeners.delete(id);
  ptyStore.set((s) => {
    const { [id]: _b, ...buffers } = s.buffers;
    const { [id]: _n, ...names } = s.names;
    const { [id]: _e, ...exited } = s.exited;
    return { buffers, names, exited };
  });
}
