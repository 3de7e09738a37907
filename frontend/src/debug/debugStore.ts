import { createStore, useStore } from "../store/store";
import { EMPTY_SAVED, type SavedBreakpoints } from "./breakpoints";

// What the debugging views draw: the sessions with their threads and frames, the console, and the
// breakpoints with what each session's adapter said of them.

export type SessionState = "initializing" | "running" | "stopped" | "terminated";

export interface StackFrame {
  id: number;
  name: string;
  path: string | null;
  sourceName: string | null;
  line: number;
  column: number;
  subtle: boolean;
}

export interface DebugThread {
  id: number;
  name: string;
  stopped: boolean;
  reason?: string;
  description?: string;
  frames: StackFrame[] | null;
}

export interface SessionView {
  id: string;
  name: string;
  type: string;
  parentId: string | null;
  config: Record<string, unknown>;
  state: SessionState;
  capabilities: Record<string, unknown>;
  threads: DebugThread[];
  threadId: number | null;
  frameId: number | null;
  noDebug: boolean;
  exitCode: number | null;
}

export type ConsoleKind = "out" | "err" | "console" | "input" | "result" | "error";

export interface ConsoleLine {
  kind: ConsoleKind;
  text: string;
}

export interface BreakpointStatus {
  verified: boolean;
  line?: number;
  message?: string;
  dapId?: number;
}

export interface DebugState {
  sessions: SessionView[];
  activeId: string | null;
  console: ConsoleLine[];
  stopVersion: number;
  breakpoints: SavedBreakpoints;
  allDisabled: boolean;
  /** Per session, per breakpoint id. */
  status: Record<string, Record<string, BreakpointStatus>>;
}

export const CONSOLE_LIMIT = 2000;

export const INITIAL_DEBUG_STATE: DebugState = { sessions: [], activeId: null, console: [], stopVersion: 0, breakpoints: EMPTY_SAVED, allDisabled: false, status: {} };

export const debugStore = createStore<DebugState>(INITIAL_DEBUG_STATE);

export function useDebug<S>(select: (s: DebugState) => S): S {
  return useStore(debugStore, select);
}

export function sessionView(id: string | null): SessionView | null {
  return debugStore.get().sessions.find((s) => s.id === id) ?? null;
}

export function activeSession(): SessionView | null {
  return sessionView(debugStore.get().activeId);
}

export function updateSession(id: string, patch: Partial<SessionView> | ((s: SessionView) => Partial<SessionView>)): void {
  debugStore.set((st) => ({
    ...st,
    sessions: st.sessions.map((s) => (s.id === id ? { ...s, ...(typeof patch === "function" ? patch(s) : patch) } : s)),
  }));
}

export function bumpStopVersion(): void {
  debugStore.set((st) => ({ ...st, stopVersion: st.stopVersion + 1 }));
}

export function writeConsole(kind: ConsoleKind, text: string): void {
  debugStore.set((st) => ({ ...st, console: [...st.console, { kind, text }].slice(-CONSOLE_LIMIT) }));
}

export function clearConsole(): void {
  debugStore.update({ console: [] });
}

export function setBreakpointStatus(sessionId: string, statuses: Record<string, BreakpointStatus>): void {
  debugStore.set((st) => ({ ...st, status: { ...st.status, [sessionId]: { ...st.status[sessionId], ...statuses } } }));
}

/** True while some session has not ended. */
export function isDebugging(st: DebugState = debugStore.get()): boolean {
  return st.sessions.some((s) => s.state !== "terminated");
}
