import { describe, expect, it, vi } from "vitest";
import { cancelHold, holdKeysFor, keyAsInput, takeHeldKeys, TypeAhead } from "../../src/terminal/typeAhead";

// Keys typed at a terminal pane before its emulator exists.

const key = (k: string, mods: Partial<Pick<KeyboardEvent, "ctrlKey" | "altKey" | "metaKey" | "shiftKey">> = {}) => ({ key: k, ctrlKey: false, altKey: false, metaKey: false, ...mods });

describe("keyAsInput", () => {
  it.each([
    ["a", {}, "a"],
    ["A", { shiftKey: true }, "A"],
    ["$", { shiftKey: true }, "$"],
    [" ", {}, " "],
    ["é", {}, "é"],
    ["😀", {}, "😀"],
    ["Enter", {}, "\r"],
    ["Backspace", {}, "\x7f"],
    ["Tab", {}, "\t"],
    ["c", { ctrlKey: true }, null],
    ["x", { altKey: true }, null],
    ["v", { metaKey: true }, null],
    ["Escape", {}, null],
    ["ArrowUp", {}, null],
    ["F5", {}, null],
    ["Shift", { shiftKey: true }, null],
  ])("%s %o types %j", (k, mods, expected) => {
    expect(keyAsInput(key(k, mods))).toBe(expected);
  });
});

describe("TypeAhead", () => {
  const press = (target: HTMLElement, k: string, mods: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
    return event;
  };

  it("keeps what is typed at the host, in order, and takes the keys from the rest of the page", () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const seen: string[] = [];
    document.addEventListener("keydown", (e) => seen.push(e.key));
    const typeAhead = new TypeAhead(host);
    const typed = ["l", "s", " ", "-", "l", "a", "Enter"].map((k) => press(host, k));
    expect(typed.every((e) => e.defaultPrevented)).toBe(true);
    expect(seen).toEqual([]);
    // A chord is left to the workbench.
    const chord = press(host, "p", { ctrlKey: true, shiftKey: true });
    expect(chord.defaultPrevented).toBe(false);
    expect(seen).toEqual(["p"]);
    expect(typeAhead.take()).toBe("ls -la\r");
    host.remove();
  });

  it("collects nothing from elements inside the host or after it is taken", () => {
    const host = document.createElement("div");
    const inner = document.createElement("textarea");
    host.appendChild(inner);
    document.body.appendChild(host);
    const typeAhead = new TypeAhead(host);
    press(inner, "x");
    press(host, "a");
    expect(typeAhead.take()).toBe("a");
    press(host, "b");
    expect(typeAhead.take()).toBe("");
    host.remove();
  });
});

describe("holding the keyboard for an opening pane", () => {
  const type = (text: string) => {
    for (const k of text) document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  };

  it("takes the keyboard from where the user was, keeps the keys for that pane, and lets go when they are taken", () => {
    const editor = document.createElement("textarea");
    document.body.appendChild(editor);
    editor.focus();
    holdKeysFor("session-1");
    expect(document.activeElement).not.toBe(editor);
    type("ls");
    expect(takeHeldKeys("session-2")).toBe("");
    expect(takeHeldKeys("session-1")).toBe("ls");
    expect(takeHeldKeys("session-1")).toBe("");
    expect(editor.value).toBe("");
    expect(document.body.children).toHaveLength(1);
    editor.remove();
  });

  it("gives the keyboard back when no view comes for the pane, or the pane does not open", () => {
    vi.useFakeTimers();
    const editor = document.createElement("textarea");
    document.body.appendChild(editor);
    try {
      editor.focus();
      holdKeysFor("session-3");
      type("x");
      vi.advanceTimersByTime(10_000);
      expect(document.activeElement).toBe(editor);
      expect(takeHeldKeys("session-3")).toBe("");
      holdKeysFor("session-4");
      cancelHold("session-4");
      expect(document.activeElement).toBe(editor);
      expect(document.body.children).toHaveLength(1);
    } finally {
      editor.remove();
      vi.useRealTimers();
    }
  });
});
