// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { keepKeysWhileLoading, TypeAhead } from "../../src/documents/typeAhead";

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
    const ahead = new TypeAhead();
    const stop = keepKeysWhileLoading(ahead, document.createElement("div"), () => true);
    for (const k of keys) press(document.body, k);
    stop();
    expect(ahead.take()).toBe(typed);
    expect(ahead.take()).toBe("");
  });

  it("keeps only keys that would land nowhere, for the pane in front, until it stops listening", () => {
    const ahead = new TypeAhead();
    const pane = document.createElement("div");
    pane.tabIndex = -1;
    const field = document.createElement("input");
    document.body.append(pane, field);
    let inFront = true;
    const stop = keepKeysWhileLoading(ahead, pane, () => inFront);
    expect(press(document.body, { key: "a" })).toBe(true);
    expect(press(document.body, { key: "F5" })).toBe(false);
    field.focus();
    expect(press(field, { key: "b" })).toBe(false);
    pane.focus();
    press(pane, { key: "c" });
    inFront = false;
    press(pane, { key: "d" });
    inFront = true;
    stop();
    press(document.body, { key: "e" });
    expect(ahead.take()).toBe("ac");
    pane.remove();
    field.remove();
  });
});
