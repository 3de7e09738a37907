// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { keepKeysFor, takeKeptKeys } from "../../src/documents/typeAhead";
import { uiStore } from "../../src/ui/useUi";

type Key = { key: string; ctrlKey?: boolean; altKey?: boolean; isComposing?: boolean };

const press = (target: EventTarget, k: Key) => {
  const event = new KeyboardEvent("keydown", { ...k, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event.defaultPrevented;
};

describe("keys typed while an editor loads", () => {
  it.each<[string, Key[], string]>([
    ["printable keys, Enter and Tab", [{ key: "a" }, { key: "Enter" }, { key: "Tab" }, { key: "é" }], "a\n\té"],
    ["Backspace removes the last character, even an astral one", [{ key: "x" }, { key: "😀" }, { key: "Backspace" }, { key: "y" }], "xy"],
    ["Backspace with nothing kept does nothing", [{ key: "Backspace" }, { key: "y" }], "y"],
    ["chords, navigation keys and composition are not text", [{ key: "s", ctrlKey: true }, { key: "b", altKey: true }, { key: "ArrowLeft" }, { key: "Shift" }, { key: "k", isComposing: true }, { key: "z" }], "z"],
  ])("%s", (_name, keys, typed) => {
    keepKeysFor("p1", () => true);
    for (const k of keys) press(document.body, k);
    expect(takeKeptKeys("p1")).toBe(typed);
    expect(takeKeptKeys("p1")).toBe("");
  });

  it("keeps only keys that would land nowhere, for the pane in front, until they are taken", () => {
    const pane = document.createElement("div");
    pane.tabIndex = -1;
    pane.setAttribute("data-keys-for", "p2");
    const field = document.createElement("input");
    const palette = document.createElement("div");
    palette.className = "zv-palette";
    const paletteInput = document.createElement("input");
    palette.append(paletteInput);
    document.body.append(pane, field, palette);
    let inFront = true;
    keepKeysFor("p2", () => inFront);
    expect(press(document.body, { key: "a" })).toBe(true);
    expect(press(document.body, { key: "F5" })).toBe(false);
    field.focus();
    expect(press(field, { key: "b" })).toBe(false);
    // The palette that picked the file is closing: what reaches its input is meant for the editor.
    paletteInput.focus();
    uiStore.update({ palette: { mode: "files", text: "" } as never });
    expect(press(paletteInput, { key: "x" })).toBe(false);
    uiStore.update({ palette: null });
    press(paletteInput, { key: "c" });
    pane.focus();
    press(pane, { key: "d" });
    inFront = false;
    press(pane, { key: "e" });
    inFront = true;
    expect(takeKeptKeys("p2")).toBe("acd");
    press(document.body, { key: "f" });
    expect(takeKeptKeys("p2")).toBe("");
    pane.remove();
    field.remove();
    palette.remove();
  });
});
