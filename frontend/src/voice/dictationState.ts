// The dictation state the pill and the status item draw, and how the back end's "dictation" and
// "dictation-level" events move it. Pure: the listeners in install.ts apply these to the store.

export type DictationPhase = "idle" | "listening" | "working";
export type DictationTrigger = "hotkey" | "button";

export interface DictationEvent {
  take: number;
  phase: "listening" | "working" | "done" | "failed" | "cancelled";
  trigger: DictationTrigger;
  text?: string;
  reason?: "noKey" | "microphone" | "nothingHeard" | "service";
  message?: string;
}

export interface DictationNote {
  take: number;
  text: string;
  kind: "quiet" | "error";
}

export interface DictationInfo {
  listening: boolean;
  working: number;
  take: number;
  hasKey: boolean;
  tazuliHasKey: boolean;
  tazuliRunning: boolean;
  hotkey: string;
  hotkeyAvailable: boolean;
  dictionary: string;
}

export interface DictationState {
  phase: DictationPhase;
  take: number;
  trigger: DictationTrigger;
  level: number;
  note: DictationNote | null;
  info: DictationInfo | null;
}

export const initialDictationState: DictationState = {
  phase: "idle",
  take: 0,
  trigger: "button",
  level: 0,
  note: null,
  info: null,
};

// What the listener does beside the state change.
export type DictationEffect =
  | { kind: "offerKeySetup" }
  | { kind: "toast"; text: string }
  | { kind: "handleText"; take: number; text: string }
  | { kind: "stopSpeech" };

export interface DictationStep {
  state: DictationState;
  effects: DictationEffect[];
  // How long the note stays, in milliseconds.
  noteFor?: number;
}

export function applyDictationEvent(state: DictationState, event: DictationEvent): DictationStep {
  const current = event.take === state.take;
  switch (event.phase) {
    case "listening":
      return {
        state: { ...state, phase: "listening", take: event.take, trigger: event.trigger, level: 0, note: null },
        effects: [{ kind: "stopSpeech" }],
      };
    case "working":
      return { state: current ? { ...state, phase: "working" } : state, effects: [] };
    case "cancelled":
      return { state: current || state.phase === "working" ? { ...state, phase: "idle", level: 0 } : state, effects: [] };
    case "failed": {
      const idle = current ? { ...state, phase: "idle" as const, level: 0 } : state;
      if (event.reason === "noKey") return { state: idle, effects: [{ kind: "offerKeySetup" }] };
      if (event.reason === "nothingHeard") {
        const text = event.message || "Nothing was heard";
        return { state: { ...idle, note: { take: event.take, text, kind: "quiet" } }, effects: [], noteFor: 1600 };
      }
      const text = event.message || "Dictation failed";
      return {
        state: { ...idle, note: { take: event.take, text, kind: "error" } },
        effects: [{ kind: "toast", text: `Voice: ${event.message || "dictation failed"}` }],
        noteFor: 2500,
      };
    }
    case "done": {
      const idle = current ? { ...state, phase: "idle" as const, level: 0 } : state;
      const effects: DictationEffect[] = event.text ? [{ kind: "handleText", take: event.take, text: event.text }] : [];
      return { state: idle, effects };
    }
  }
}

// A level counts only while its take listens.
export function applyDictationLevel(state: DictationState, [take, level]: [number, number | null]): DictationState {
  if (state.phase !== "listening" || take !== state.take) return state;
  return { ...state, level: typeof level === "number" && Number.isFinite(level) ? Math.min(1, Math.max(0, level)) : 0 };
}

const LEVEL_WEIGHTS = [0.45, 0.75, 1, 0.75, 0.45];

// Heights in pixels of the pill's five level bars.
export function levelBars(level: number): number[] {
  return LEVEL_WEIGHTS.map((weight) => Math.round(3 + 11 * Math.min(1, level * weight * 1.3)));
}

// The chord as the user reads it on this system: Super where the stored name says Win.
export function hotkeyLabel(hotkey: string | undefined): string {
  if (hotkey === "ctrl+shift+space") return "Ctrl+Shift+Space";
  if (hotkey === "ctrl+win") return "Ctrl+Super";
  return "Ctrl+Shift+Super";
}
