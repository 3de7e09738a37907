import { createDockview, type DockviewApi } from "dockview";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PANEL_GROUP_ID, setDockApi } from "../../src/dock/dock";
import { registerPaneCloser } from "../../src/dock/paneClose";
import { GroupActionsRenderer } from "../../src/dock/GroupActions";
import { PaneTabRenderer } from "../../src/dock/PaneTab";
import { groupMenu, mayTakeKeyboard, tabMenu } from "../../src/dock/tabActions";
import { commands, type CommandTarget } from "../../src/commands/registry";

vi.setConfig({ testTimeout: 30_000 });

// The real docking library in the page model, with the workbench's tab and group-header renderers.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// The page model lays nothing out: the observers are recorded, and a test reports sizes itself.
const observers: { callback: (entries: { target: Element }[]) => void; observed: Set<Element> }[] = [];
(globalThis as { ResizeObserver?: unknown }).ResizeObserver = class {
  private readonly record;
  constructor(callback: (entries: { target: Element }[]) => void) {
    this.record = { callback, observed: new Set<Element>() };
    observers.push(this.record);
  }
  observe(element: Element) {
    this.record.observed.add(element);
  }
  unobserve(element: Element) {
    this.record.observed.delete(element);
  }
  disconnect() {
    this.record.observed.clear();
  }
};
/** Reports a change of size for every observed element that `pick` chooses, as the browser does after a layout. */
const resized = (pick: (element: Element) => boolean) =>
  act(() => {
    for (const { callback, observed } of observers) {
      const entries = [...observed].filter(pick).map((target) => ({ target }));
      if (entries.length) callback(entries);
    }
  });

let host: HTMLDivElement;
let dock: DockviewApi;
const contents = new Map<string, HTMLElement>();

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  act(() => {
    dock = createDockview(host, {
      createComponent: (options) => {
        const element = document.createElement("div");
        contents.set(options.id, element);
        return { element, init: () => undefined };
      },
      defaultTabComponent: "zuvo",
      createTabComponent: () => new PaneTabRenderer(),
      createRightHeaderActionComponent: (group) => new GroupActionsRenderer(group),
    });
    dock.layout(1200, 800);
    setDockApi(dock);
  });
});

afterEach(() => {
  act(() => {
    setDockApi(null);
    dock.dispose();
  });
  host.remove();
  contents.clear();
});

const tabOf = (id: string) => host.querySelector<HTMLElement>(`.zv-tab-host[data-pane-id="${id}"]`)!.closest<HTMLElement>(".dv-tab")!;
const click = (el: Element) => act(() => void el.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })));
const actionLabels = (groupId: string) =>
  [...dock.groups.find((g) => g.id === groupId)!.element.querySelectorAll<HTMLButtonElement>(".zv-group-action")].map((b) => b.getAttribute("aria-label"));

describe("tabs of the bottom panel", () => {
  it("shows a right-to-left override in a title as an escape, in the text and the tip", () => {
    act(() => void dock.addPanel({ id: "rlo", component: "editor", title: "evil\u202Etxt.exe" }));
    const title = tabOf("rlo").querySelector<HTMLElement>(".zv-tab-title")!;
    expect(title.textContent).toBe("evil\\u202Etxt.exe");
    expect(title.title).toBe("evil\\u202Etxt.exe");
  });

  it("a click on the active tab keeps the panel open; a click on another tab switches to it", () => {
    act(() => {
      dock.addPanel({ id: "main", component: "editor" });
      dock.addEdgeGroup("bottom", { id: PANEL_GROUP_ID, initialSize: 200, minimumSize: 80 });
      dock.addPanel({ id: "t1", component: "session", title: "bash", position: { referenceGroup: PANEL_GROUP_ID, direction: "within" } });
      dock.addPanel({ id: "t2", component: "session", title: "zsh", position: { referenceGroup: PANEL_GROUP_ID, direction: "within" } });
    });
    const panel = dock.getGroup(PANEL_GROUP_ID)!;
    expect(panel.activePanel?.id).toBe("t2");

    // Both on the tab's own content and on its padding.
    for (const target of [tabOf("t2").querySelector(".zv-tab-title")!, tabOf("t2")]) {
      click(target);
      expect(panel.api.isCollapsed()).toBe(false);
      expect(panel.activePanel?.id).toBe("t2");
    }

    click(tabOf("t1").querySelector(".zv-tab-title")!);
    expect(panel.activePanel?.id).toBe("t1");
    expect(panel.api.isCollapsed()).toBe(false);
    expect(actionLabels(PANEL_GROUP_ID)).toEqual(["New Terminal", "Maximize Panel Size", "Hide Panel"]);
  });
});

describe("counting the hidden tabs", () => {
  it("counts a strip once after a burst of its tabs is drawn, not once per tab as it draws, and only when it can hide tabs", () => {
    // The library counts again on a scroll of the strip; recorded from before the first tab is drawn.
    const counted: EventTarget[] = [];
    const count = (e: Event) => e.target instanceof Element && e.target.classList.contains("dv-tabs-container") && counted.push(e.target);
    document.addEventListener("scroll", count, true);
    act(() => {
      for (const id of ["a1", "a2", "a3"]) dock.addPanel({ id, component: "editor", title: `${id}.ts` });
      dock.addPanel({ id: "b1", component: "editor", title: "b1.ts", position: { referencePanel: "a1", direction: "right" } });
      dock.addPanel({ id: "b2", component: "editor", title: "b2.ts", position: { referencePanel: "b1", direction: "within" } });
    });
    const [a, b] = [dock.getPanel("a1")!.group, dock.getPanel("b1")!.group];
    const strips = [a, b].map((g) => g.element.querySelector<HTMLElement>(".dv-tabs-container")!);
    const counts = () => strips.map((strip) => counted.filter((t) => t === strip).length);
    // The first strip's tabs do not fit; the second's do.
    Object.defineProperties(strips[0], { scrollWidth: { configurable: true, value: 480 }, clientWidth: { configurable: true, value: 300 } });
    // Drawing the titles alone measures nothing; the layout that follows reports the tabs' new widths,
    // and only the strip that hides tabs is counted.
    expect(counts()).toEqual([0, 0]);
    resized((element) => element.classList.contains("zv-tab-host"));
    expect(counts()).toEqual([1, 0]);
    resized((element) => element.classList.contains("zv-tab-host"));
    expect(counts()).toEqual([2, 0]);
    // Once its tabs fit, a strip that still shows a count is counted again, to clear it, and then no more.
    const stale = document.createElement("div");
    stale.className = "dv-tabs-overflow-dropdown-root";
    b.element.querySelector(".dv-tabs-and-actions-container")!.append(stale);
    resized((element) => element.getAttribute("data-pane-id") === "b2");
    expect(counts()).toEqual([2, 1]);
    stale.remove();
    resized((element) => element.getAttribute("data-pane-id") === "b2");
    expect(counts()).toEqual([2, 1]);
    document.removeEventListener("scroll", count, true);
  });
});

describe("group header actions", () => {
  function twoGroups(): void {
    act(() => {
      dock.addPanel({ id: "left", component: "editor", title: "a.ts" });
      dock.addPanel({ id: "right", component: "editor", title: "b.ts", position: { referencePanel: "left", direction: "right" } });
    });
  }

  it.each([
    [320, ["Split right", "Split down", "Maximize", "More"]],
    [319, ["More pane actions"]],
  ])("a group %i pixels wide shows %j", (width, labels) => {
    twoGroups();
    const group = dock.getPanel("left")!.group;
    act(() => group.api.setSize({ width }));
    expect(group.api.width).toBe(width);
    expect(actionLabels(group.id)).toEqual(labels);
  });

  it("draws its buttons again only when what they show changes, not when other panes open or the group resizes", () => {
    twoGroups();
    const left = dock.getPanel("left")!.group;
    const drawn = vi.spyOn(commands, "effectiveChord");
    act(() => {
      dock.addPanel({ id: "c", component: "editor", title: "c.ts", position: { referencePanel: "right", direction: "within" } });
      dock.addPanel({ id: "d", component: "editor", title: "d.ts", position: { referencePanel: "right", direction: "within" } });
      left.api.setSize({ width: 500 });
    });
    expect(left.api.width).toBe(500);
    expect(drawn).not.toHaveBeenCalled();
    act(() => left.api.setSize({ width: 200 }));
    expect(actionLabels(left.id)).toEqual(["More pane actions"]);
    drawn.mockRestore();
  });

  it("follows the group's size and has none while floating", () => {
    twoGroups();
    const group = dock.getPanel("left")!.group;
    act(() => group.api.setSize({ width: 200 }));
    expect(actionLabels(group.id)).toEqual(["More pane actions"]);
    act(() => group.api.setSize({ width: 500 }));
    expect(actionLabels(group.id)).toHaveLength(4);
    act(() => dock.addFloatingGroup(group, { width: 400, height: 300 }));
    expect(dock.getPanel("left")!.group.api.location.type).toBe("floating");
    expect(actionLabels(dock.getPanel("left")!.group.id)).toEqual([]);
  });

  it("the narrow menu leads with split and maximize; Close Group stops at the first pane the user keeps", async () => {
    const asked: string[] = [];
    registerPaneCloser("diff", async (pane) => {
      asked.push(pane.id);
      return pane.params.keep !== true;
    });
    act(() => {
      dock.addPanel({ id: "d1", component: "diff", params: {} });
      dock.addPanel({ id: "d2", component: "diff", params: { keep: true }, position: { referencePanel: "d1", direction: "within" } });
      dock.addPanel({ id: "d3", component: "diff", params: {}, position: { referencePanel: "d1", direction: "within" } });
    });
    const group = dock.getPanel("d1")!.group;
    const labels = (items: ReturnType<typeof groupMenu>) => items.map((i) => (i === "separator" ? "-" : i.label));
    expect(labels(groupMenu(group, false))).toEqual(["Float This Group", "Close Group"]);
    const narrow = groupMenu(group, true);
    expect(labels(narrow)).toEqual(["Split Right", "Split Down", "Maximize", "-", "Float This Group", "Close Group"]);

    const close = narrow.at(-1)!;
    if (close === "separator") throw new Error("the menu ends with Close Group");
    expect(close.danger).toBe(true);
    await act(async () => {
      close.run?.();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(asked).toEqual(["d1", "d2"]);
    expect(group.panels.map((p) => p.id)).toEqual(["d2", "d3"]);
  });
});

describe("the tab menu", () => {
  it("runs the pane commands on the pane of its tab, not the active one, and only those whose when holds", () => {
    const ids = ["zuvo.pane.close", "zuvo.pane.splitRight", "zuvo.pane.splitDown", "zuvo.pane.float", "zuvo.pane.maximize"];
    const ran: [string, CommandTarget | undefined][] = [];
    commands.register(ids.map((id) => ({ id, title: id, when: id === "zuvo.pane.splitDown" ? () => false : undefined, run: (target?: CommandTarget) => void ran.push([id, target]) })));
    try {
      act(() => {
        dock.addPanel({ id: "a", component: "editor", title: "a.ts" });
        dock.addPanel({ id: "b", component: "editor", title: "b.ts", position: { referencePanel: "a", direction: "right" } });
      });
      expect(dock.activePanel?.id).toBe("b");
      const items = tabMenu("a").filter((i) => i !== "separator");
      expect(items.map((i) => `${i.label}${i.disabled ? " (off)" : ""}`)).toEqual(["Close", "Split Right", "Split Down (off)", "Float", "Maximize"]);
      for (const item of items) if (!item.disabled) item.run?.();
      expect(ran).toEqual(["zuvo.pane.close", "zuvo.pane.splitRight", "zuvo.pane.float", "zuvo.pane.maximize"].map((id) => [id, { paneId: "a" }]));
    } finally {
      commands.unregister(ids);
    }
  });
});

// A pane that moves the keyboard into itself on its own (a chat composer when its agent's turn
// ends) must not pull it out of a field the user is typing into elsewhere.
function twoComposerPanes(): void {
  act(() => {
    dock.addPanel({ id: "a", component: "chat" });
    dock.addPanel({ id: "b", component: "chat", position: { referencePanel: "a", direction: "right" } });
  });
  for (const pane of ["a", "b"]) contents.get(pane)!.innerHTML = `<textarea class="composer"></textarea><button class="send">Send</button>`;
}
const field = (pane: string, selector: string) => contents.get(pane)!.querySelector<HTMLElement>(selector)!;

describe("mayTakeKeyboard", () => {
  it("lets the active pane take the keyboard unless the user types in another pane's field", () => {
    twoComposerPanes();
    act(() => dock.getPanel("b")!.api.setActive());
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
      expect(mayTakeKeyboard("b", contents.get("b")!), name).toBe(expected);
    }
    outside.remove();
    sideBarLink.remove();
  });

  it("never lets a pane that is not the active one take it", () => {
    twoComposerPanes();
    act(() => dock.getPanel("a")!.api.setActive());
    (document.activeElement as HTMLElement | null)?.blur();
    expect(mayTakeKeyboard("b", contents.get("b")!)).toBe(false);
    expect(mayTakeKeyboard("a", contents.get("a")!)).toBe(true);
  });
});
