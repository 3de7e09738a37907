import { describe, expect, it, vi } from "vitest";

// A new terminal holds the keyboard for itself before it is added, as its view may be made (and
// claim what was typed) while the dock adds it.

const dock = vi.hoisted(() => ({ openPane: vi.fn() }));
vi.mock("../../src/dock/dock", () => ({ openPane: dock.openPane, dockApi: () => null, panelPanes: () => [], togglePanel: () => false }));

import { openTerminal } from "../../src/terminal/openTerminal";
import { takeHeldKeys } from "../../src/terminal/typeAhead";

const sinks = () => document.querySelectorAll('[aria-label="Terminal starting"]').length;

describe("openTerminal", () => {
  it("leaves no hold behind when the view claims the keys while the pane is added", () => {
    const claimed: string[] = [];
    dock.openPane.mockImplementation((type: string, params: unknown, title: string, _placement: unknown, options: { id: string }) => {
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "l", bubbles: true, cancelable: true }));
      claimed.push(takeHeldKeys(options.id));
      return { id: options.id, type, params, title };
    });
    const pane = openTerminal("auto");
    expect(pane?.id).toMatch(/^session-/);
    expect(claimed).toEqual(["l"]);
    expect(sinks()).toBe(0);
  });

  it("gives the keyboard back when the pane cannot open", () => {
    dock.openPane.mockReturnValue(null);
    const editor = document.createElement("textarea");
    document.body.appendChild(editor);
    editor.focus();
    expect(openTerminal("panel")).toBeNull();
    expect(document.activeElement).toBe(editor);
    expect(sinks()).toBe(0);
    editor.remove();
  });
});
