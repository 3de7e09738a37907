import { afterEach, describe, expect, it, vi } from "vitest";
import { PaneKeyboard } from "../../src/terminal/paneKeyboard";
import { holdKeysFor } from "../../src/terminal/typeAhead";

// The keyboard of a session pane while it opens: held for it, kept, and handed to its terminal.

const type = (text: string) => {
  for (const k of text) document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
};

function scene() {
  const editor = document.createElement("textarea");
  const pane = document.createElement("div");
  pane.className = "zv-session-pane";
  const host = document.createElement("div");
  host.tabIndex = -1;
  const terminal = document.createElement("textarea");
  pane.append(host, terminal);
  document.body.append(editor, pane);
  return { editor, host, terminal };
}

afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe("PaneKeyboard", () => {
  it("hands the terminal what was typed since the pane was opened, in order, once the dock knows the pane", () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "setTimeout", "clearTimeout"] });
    const { editor, host, terminal } = scene();
    editor.focus();
    holdKeysFor("session-1");
    type("ls");
    let known = false;
    const delivered: string[] = [];
    const keyboard = new PaneKeyboard("session-1", host, { isActive: () => known, focusTerminal: () => terminal.focus(), deliver: (t) => delivered.push(t) });
    type(" -");
    known = true;
    vi.advanceTimersToNextFrame();
    expect(document.activeElement).toBe(host);
    type("la");
    keyboard.terminalReady();
    expect(delivered).toEqual(["ls -la"]);
    expect(document.activeElement).toBe(terminal);
    expect(editor.value).toBe("");
    keyboard.dispose();
  });

  it("leaves the keyboard to a dialog, and takes it once the dialog has gone", () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
    const { host, terminal } = scene();
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const field = document.createElement("input");
    dialog.append(field);
    document.body.append(dialog);
    field.focus();
    const keyboard = new PaneKeyboard("session-2", host, { isActive: () => true, focusTerminal: () => terminal.focus(), deliver: () => undefined });
    vi.advanceTimersToNextFrame();
    expect(document.activeElement).toBe(field);
    dialog.remove();
    vi.advanceTimersToNextFrame();
    expect(document.activeElement).toBe(host);
    keyboard.dispose();
  });

  it("waits for a terminal that cannot take the keyboard yet, keeping what is typed meanwhile", () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "setTimeout", "clearTimeout"] });
    const { editor, host, terminal } = scene();
    editor.focus();
    holdKeysFor("session-4");
    const delivered: string[] = [];
    // Like a view the dock has made but not shown yet: nothing in it takes the keyboard.
    let shown = false;
    host.focus = () => undefined;
    const keyboard = new PaneKeyboard("session-4", host, { isActive: () => true, focusTerminal: () => shown && terminal.focus(), deliver: (t) => delivered.push(t) });
    type("pw");
    keyboard.terminalReady();
    type("d");
    vi.advanceTimersToNextFrame();
    expect(delivered).toEqual([]);
    shown = true;
    vi.advanceTimersToNextFrame();
    expect(document.activeElement).toBe(terminal);
    expect(delivered).toEqual(["pwd"]);
    keyboard.dispose();
  });

  it("gives the keyboard back when the view goes before the pane took it", () => {
    const { editor, host, terminal } = scene();
    editor.focus();
    holdKeysFor("session-3");
    const keyboard = new PaneKeyboard("session-3", host, { isActive: () => false, focusTerminal: () => terminal.focus(), deliver: () => undefined });
    keyboard.dispose();
    expect(document.activeElement).toBe(editor);
  });
});
