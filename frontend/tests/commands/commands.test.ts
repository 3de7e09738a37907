import { describe, expect, it, vi } from "vitest";
import { chordLabel, chordOfEvent, normalizeChord, type KeyLike } from "../../src/commands/chords";
import { CommandRegistry, type ModalState, type WorkbenchCommand } from "../../src/commands/registry";
import { WheelZoom } from "../../src/commands/wheelZoom";

const key = (code: string, keyText: string, mods: string[] = []): KeyLike => ({
  code, key: keyText, ctrlKey: mods.includes("ctrl"), shiftKey: mods.includes("shift"), altKey: mods.includes("alt"), metaKey: mods.includes("meta"),
});

describe("chord texts", () => {
  it.each([
    ["Control+Shift+P", "ctrl+shift+p"],
    ["shift+ctrl+p", "ctrl+shift+p"],
    ["ctrl + shift + p", "ctrl+shift+p"],
    ["cmd+option+K", "alt+meta+k"],
    ["meta+alt+shift+ctrl+f12", "ctrl+shift+alt+meta+f12"],
    ["ctrl+=", "ctrl+="],
    ["ctrl+`", "ctrl+`"],
    ["F5", "f5"],
    ["ctrl+numpad_add", "ctrl+numpad_add"],
    ["ctrl+shift", null],
    ["p+ctrl", null],
    ["", null],
    ["ctrl+f25", null],
    ["ctrl+capslock", null],
    ["hyper+a", null],
  ])("%j normalizes to %j", (text, expected) => {
    expect(normalizeChord(text)).toBe(expected);
  });

  it.each([
    ["ctrl+shift+p", "Ctrl+Shift+P"],
    ["ctrl+numpad_subtract", "Ctrl+Numpad Minus"],
    ["shift+alt+=", "Shift+Alt+="],
    ["ctrl+enter", "Ctrl+Enter"],
    ["f5", "F5"],
  ])("%s is shown as %s", (chord, label) => {
    expect(chordLabel(chord)).toBe(label);
  });

  it("shows the character the keyboard layout gives for a key", () => {
    const german = new Map([["KeyZ", "y"], ["Slash", "-"]]);
    expect(chordLabel("ctrl+z", german)).toBe("Ctrl+Y");
    expect(chordLabel("ctrl+/", german)).toBe("Ctrl+-");
  });
});

describe("from a key event to a chord", () => {
  const german = new Map([["KeyQ", "q"], ["KeyT", "t"], ["Digit7", "7"]]);
  it.each<[string, KeyLike, string | null]>([
    ["letters by physical key", key("KeyP", "P", ["ctrl", "shift"]), "ctrl+shift+p"],
    ["a French layout types a different letter on KeyA", key("KeyA", "q", ["ctrl"]), "ctrl+a"],
    ["digits", key("Digit0", "0", ["ctrl"]), "ctrl+0"],
    ["numpad enter is enter", key("NumpadEnter", "Enter", ["ctrl", "shift"]), "ctrl+shift+enter"],
    ["arrows", key("ArrowUp", "ArrowUp", ["alt"]), "alt+up"],
    ["backquote", key("Backquote", "`", ["ctrl"]), "ctrl+`"],
    ["modifier keys alone make none", key("ShiftLeft", "Shift", ["shift"]), null],
    ["unknown codes make none", key("IntlBackslash", "<", []), null],
    ["Shift+F6", key("F6", "F6", ["shift"]), "shift+f6"],
    ["AltGr typing @ on a German layout", key("KeyQ", "@", ["ctrl", "alt"]), null],
    ["AltGr dead key", key("Equal", "Dead", ["ctrl", "alt"]), null],
    ["Ctrl+Alt+T types nothing of its own", key("KeyT", "t", ["ctrl", "alt"]), "ctrl+alt+t"],
    ["AltGr+7 types {", key("Digit7", "{", ["ctrl", "alt"]), null],
  ])("%s", (_name, event, chord) => {
    expect(chordOfEvent(event, german)).toBe(chord);
  });
});

describe("resolveKey", () => {
  const none = { inRecorder: false, inTerminal: false };
  function registry(extra: WorkbenchCommand[] = [], state = { panes: true, debugRunning: false }) {
    const r = new CommandRegistry();
    const cmd = (id: string, keybinding: string, when?: () => boolean, priority?: number): WorkbenchCommand => ({ id, title: id, keybinding, when, priority, run: vi.fn() });
    r.register([
      cmd("workbench.action.showCommands", "ctrl+shift+p"),
      cmd("workbench.action.quickOpen", "ctrl+p"),
      cmd("workbench.action.files.save", "ctrl+s"),
      cmd("workbench.action.toggleSidebarVisibility", "ctrl+b"),
      cmd("workbench.action.zoomIn", "ctrl+="),
      cmd("zuvo.pane.focusNext", "f6", () => state.panes),
      cmd("workbench.action.debug.pause", "f6", () => state.debugRunning),
      ...extra,
    ]);
    return { r, state };
  }

  it.each<[string, KeyLike, ModalState, { inRecorder: boolean; inTerminal: boolean }, unknown]>([
    ["runs a bound chord", key("KeyS", "s", ["ctrl"]), "none", none, { action: "run", id: "workbench.action.files.save" }],
    ["leaves an unbound chord alone", key("KeyK", "k", ["ctrl"]), "none", none, null],
    ["a dialog swallows Ctrl+S", key("KeyS", "s", ["ctrl"]), "modal", none, { action: "block", id: "workbench.action.files.save" }],
    ["zoom runs over a dialog", key("Equal", "=", ["ctrl"]), "modal", none, { action: "run", id: "workbench.action.zoomIn" }],
    ["the palette switches to files with Ctrl+P", key("KeyP", "p", ["ctrl"]), "palette", none, { action: "run", id: "workbench.action.quickOpen" }],
    ["the palette swallows Ctrl+B", key("KeyB", "b", ["ctrl"]), "palette", none, { action: "block", id: "workbench.action.toggleSidebarVisibility" }],
    ["a terminal keeps Ctrl+S", key("KeyS", "s", ["ctrl"]), "none", { inRecorder: false, inTerminal: true }, null],
    ["a terminal hands Ctrl+Shift+P on", key("KeyP", "P", ["ctrl", "shift"]), "none", { inRecorder: false, inTerminal: true }, { action: "run", id: "workbench.action.showCommands" }],
    ["the recorder gets every key", key("KeyS", "s", ["ctrl"]), "modal", { inRecorder: true, inTerminal: false }, null],
  ])("%s", (_name, event, modal, target, expected) => {
    expect(registry().r.resolveKey(event, modal, target)).toEqual(expected);
  });

  it("picks the first available command among those sharing a chord", () => {
    const { r, state } = registry();
    const f6 = key("F6", "F6");
    state.debugRunning = true;
    expect(r.resolveKey(f6, "none", none)?.id).toBe("zuvo.pane.focusNext");
    state.panes = false;
    expect(r.resolveKey(f6, "none", none)?.id).toBe("workbench.action.debug.pause");
    state.debugRunning = false;
    expect(r.resolveKey(f6, "none", none)).toBeNull();
    expect(r.conflicts("zuvo.pane.focusNext")).toEqual(["workbench.action.debug.pause"]);
  });

  it("puts a higher priority first, and follows overrides", () => {
    const { r } = registry([{ id: "ext.save", title: "Ext Save", keybinding: "ctrl+s", priority: 5, run: vi.fn() }]);
    const ctrlS = key("KeyS", "s", ["ctrl"]);
    expect(r.resolveKey(ctrlS, "none", none)?.id).toBe("ext.save");
    r.setOverrides({ "ext.save": "ctrl+alt+s", "workbench.action.files.save": "", ignored: 5 });
    expect(r.resolveKey(ctrlS, "none", none)).toBeNull();
    expect(r.effectiveChord("workbench.action.files.save")).toBeNull();
    expect(r.effectiveChord("ext.save")).toBe("ctrl+alt+s");
    r.setOverrides({ "workbench.action.files.save": "not a chord" });
    expect(r.effectiveChord("workbench.action.files.save")).toBeNull();
    r.setOverrides({});
    expect(r.resolveKey(ctrlS, "none", none)?.id).toBe("ext.save");
    r.unregister(["ext.save"]);
    expect(r.resolveKey(ctrlS, "none", none)?.id).toBe("workbench.action.files.save");
  });

  it("runs by id only while available, and tells listeners of each change", async () => {
    const { r, state } = registry();
    const heard = vi.fn();
    r.subscribe(heard);
    state.panes = false;
    expect(await r.runById("zuvo.pane.focusNext")).toBe(false);
    expect(await r.runById("no.such.command")).toBe(false);
    expect(await r.runById("workbench.action.files.save")).toBe(true);
    expect(r.get("workbench.action.files.save")!.run).toHaveBeenCalledOnce();
    const before = r.version();
    r.setOverrides({ x: "f2" });
    expect(heard).toHaveBeenCalledOnce();
    expect(r.version()).toBe(before + 1);
    expect(r.titleWithChord("Save", "workbench.action.files.save")).toBe("Save (Ctrl+S)");
  });
});

describe("Ctrl+wheel zoom", () => {
  it("zooms once the wheel has moved a whole step, and forgets a pause", () => {
    const wheel = new WheelZoom();
    expect(wheel.add(-60, 0, 0)).toBeNull();
    expect(wheel.add(-60, 0, 100)).toBe("in");
    expect(wheel.add(60, 0, 200)).toBeNull();
    expect(wheel.add(60, 0, 700)).toBeNull(); // the earlier 60 was forgotten
    expect(wheel.add(3, 1, 800)).toBe("out");
  });
});

