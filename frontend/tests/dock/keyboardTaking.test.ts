import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setDockApi } from "../../src/dock/dock";
import { mayTakeKeyboard } from "../../src/dock/tabActions";

// A pane that moves the keyboard into itself on its own (a chat composer when its agent's turn
// ends) must not pull it out of a field the user is typing into elsewhere.

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

let host: HTMLDivElement;
let dock: DockviewApi;
const content = new Map<string, HTMLElement>();

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  dock = createDockview(host, {
    createComponent: (options) => {
      const element = document.createElement("div");
      element.innerHTML = `<textarea class="composer"></textarea><button class="send">Send</button>`;
      content.set(options.id, element);
      return { element, init: () => undefined };
    },
  });
  dock.layout(1200, 800);
  setDockApi(dock);
  dock.addPanel({ id: "a", component: "x" });
  dock.addPanel({ id: "b", component: "x", position: { referencePanel: "a", direction: "right" } });
});

afterEach(() => {
  setDockApi(null);
  dock.dispose();
  host.remove();
  content.clear();
});

const field = (pane: string, selector: string) => content.get(pane)!.querySelector<HTMLElement>(selector)!;

describe("mayTakeKeyboard", () => {
  it("lets the active pane take the keyboard unless the user types in another pane's field", () => {
    dock.getPanel("b")!.api.setActive();
    const outside = document.createElement("input");
    const sideBarLink = document.createElement("button");
    document.body.append(outside, sideBarLink);
    const cases: [string, () => void, boolean][] = [
      ["nothing focused", () => (document.activeElement as HTMLElement | null)?.blur(), true],
      ["a side bar button focused (the launch the user clicked)", () => sideBarLink.focus(), true],
      ["this pane's own composer focused", () => field("b", ".composer").focus(), true],
      ["a text field outside the panes focused", () => outside.focus(), false],
      ["another pane's composer focused while this pane stays the active one", () => {
        field("a", ".composer").focus();
        dock.getPanel("b")!.api.setActive();
      }, false],
    ];
    for (const [name, arrange, expected] of cases) {
      arrange();
      expect(mayTakeKeyboard("b", content.get("b")!), name).toBe(expected);
    }
    outside.remove();
    sideBarLink.remove();
  });

  it("never lets a pane that is not the active one take it", () => {
    dock.getPanel("a")!.api.setActive();
    (document.activeElement as HTMLElement | null)?.blur();
    expect(mayTakeKeyboard("b", content.get("b")!)).toBe(false);
    expect(mayTakeKeyboard("a", content.get("a")!)).toBe(true);
  });
});
