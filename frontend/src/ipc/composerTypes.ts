// The composer's and KESTRIX's records as the back end sends them (composer commands, pane_states).

export type MessageState = "pending" | "delivering" | "sent" | "failed" | "cancelled";

export interface ComposerMessage {
  id: number;
  target: string;
  text: string;
  state: MessageState;
  interrupt: boolean;
  createdMs: number;
  sentMs: number | null;
  sessionId: number | null;
  engine: string | null;
  attempts: number;
  lastError: string | null;
  lastAttemptMs: number | null;
}

export type ScreenState = "prompt" | "draft" | "dialog" | "busy" | "unknown";

export interface ScreenReading {
  state: ScreenState;
  reason: string;
}

export interface ComposerState {
  target: string;
  sessionId: number | null;
  engine: string | null;
  running: boolean;
  paused: boolean;
  pending: ComposerMessage[];
  history: ComposerMessage[];
  screen: ScreenReading | null;
  hold: string | null;
}

export type Focus = "general" | "security" | "performance";

export interface KestrixConfig {
  command: string;
  maxRounds: number;
  timeoutSecs: number;
  focus: Focus;
}

export interface Verification {
  startedMs: number;
  durationMs: number;
  exitCode: number | null;
  timedOut: boolean;
  passed: boolean;
  output: string;
}

export interface KestrixRun {
  target: string;
  sessionId: number;
  config: KestrixConfig;
  task: string;
  phase: "working" | "verifying" | "passed" | "failed" | "cancelled";
  round: number;
  startedMs: number;
  endedMs: number | null;
  verifications: Verification[];
  /** The id of the composer message the run waits for. */
  awaiting: number | null;
  note: string | null;
}

/** One answer of pane_states. */
export interface PaneEntry {
  target: string;
  composer: ComposerState | null;
  kestr: KestrixRun | null;
}

export interface SendOutcome {
  sent: boolean;
  message: ComposerMessage | null;
  screen: ScreenReading;
}

/** A pane's state without its target. */
export type PaneState = Omit<PaneEntry, "target">;
