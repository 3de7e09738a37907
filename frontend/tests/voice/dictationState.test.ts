import { describe, expect, it } from "vitest";
import {
  applyDictationEvent,
  applyDictationLevel,
  hotkeyLabel,
  initialDictationState,
  levelBars,
  type DictationState,
} from "../../src/voice/dictationState";

const listening: DictationState = { ...initialDictationState, phase: "listening", take: 4, trigger: "hotkey", level: 0.5 };

describe("applyDictationEvent", () => {
  it("starts a take at level 0 and stops reading aloud", () => {
    const step = applyDictationEvent({ ...initialDictationState, note: { take: 1, text: "x", kind: "quiet" } },
      { take: 2, phase: "listening", trigger: "button" });
    expect(step.state).toMatchObject({ phase: "listening", take: 2, trigger: "button", level: 0, note: null });
    expect(step.effects).toEqual([{ kind: "stopSpeech" }]);
  });

  it("moves only the current take to working and back to idle", () => {
    expect(applyDictationEvent(listening, { take: 4, phase: "working", trigger: "hotkey" }).state.phase).toBe("working");
    expect(applyDictationEvent(listening, { take: 3, phase: "working", trigger: "hotkey" }).state.phase).toBe("listening");
    const done = applyDictationEvent({ ...listening, phase: "working" }, { take: 4, phase: "done", trigger: "hotkey", text: "Hi." });
    expect(done.state.phase).toBe("idle");
    expect(done.effects).toEqual([{ kind: "handleText", take: 4, text: "Hi." }]);
  });

  it("words each failure for the user", () => {
    const noKey = applyDictationEvent(listening, { take: 4, phase: "failed", trigger: "button", reason: "noKey", message: "m" });
    expect(noKey.effects).toEqual([{ kind: "offerKeySetup" }]);
    const quiet = applyDictationEvent(listening, { take: 4, phase: "failed", trigger: "hotkey", reason: "nothingHeard" });
    expect(quiet.state.note).toEqual({ take: 4, text: "Nothing was heard", kind: "quiet" });
    expect(quiet.noteFor).toBe(1600);
    const service = applyDictationEvent(listening, {
      take: 4, phase: "failed", trigger: "hotkey", reason: "service", message: "Speech to text failed (HTTP 500): x",
    });
    expect(service.state.note?.kind).toBe("error");
    expect(service.effects).toEqual([{ kind: "toast", text: "Voice: Speech to text failed (HTTP 500): x" }]);
    expect(service.noteFor).toBe(2500);
  });

  it("returns a working take to idle when any take is cancelled", () => {
    const working = { ...listening, phase: "working" as const };
    expect(applyDictationEvent(working, { take: 9, phase: "cancelled", trigger: "button" }).state.phase).toBe("idle");
  });
});

describe("levels", () => {
  it("follow only the listening take, clamped", () => {
    expect(applyDictationLevel(listening, [4, 0.9]).level).toBe(0.9);
    expect(applyDictationLevel(listening, [3, 0.9]).level).toBe(0.5);
    expect(applyDictationLevel(listening, [4, null]).level).toBe(0);
    expect(applyDictationLevel(listening, [4, 7]).level).toBe(1);
  });

  it.each([
    [0, [3, 3, 3, 3, 3]],
    [0.5, [6, 8, 10, 8, 6]],
    [1, [9, 14, 14, 14, 9]],
  ])("level %d draws bars %j", (level, bars) => expect(levelBars(level)).toEqual(bars));
});

it.each([
  ["ctrl+shift+space", "Ctrl+Shift+Space"],
  ["ctrl+win", "Ctrl+Super"],
  ["ctrl+shift+win", "Ctrl+Shift+Super"],
  [undefined, "Ctrl+Shift+Super"],
])("hotkey %s reads %s", (hotkey, label) => expect(hotkeyLabel(hotkey)).toBe(label));
