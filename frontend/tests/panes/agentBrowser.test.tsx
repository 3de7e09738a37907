import { act } from "react";
import { createRoot } from "react-dom/client";
import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { PANEL_GROUP_ID, setDockApi } from "../../src/dock/dock";
import { registerPaneContent } from "../../src/dock/paneTypes";
import type { AgentBrowserOpen } from "../../src/ipc/agentBrowser";
import {
  NO_PLACE, RECENT_ACTIONS, agentBrowserStore, loadAgentPanes, onAgentBrowserEvent, resetAgentBrowserForTests, setAgentStopped,
} from "../../src/panes/browser/agentBrowserStore";
import { AgentStrip } from "../../src/panes/browser/AgentStrip";
import { uiStore } from "../../src/ui/useUi";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

registerPaneContent("browser", () => null);
registerPaneContent("session", () => null);

const open = (patch: Partial<AgentBrowserOpen> = {}): AgentBrowserOpen => ({
  kind: "open", ask: 1, session: 7, name: "Claude Code", pane: null, url: "http://127.0.0.1:5173/shop", ...patch,
});

const record = (pane: string) => agentBrowserStore.get().panes[pane];

describe("the agent browser store", () => {
  let host: HTMLDivElement;
  let dock: DockviewApi;
  let bridge: FakeBridge;
  let delivered: boolean;
  let panes: unknown;

  beforeEach(() => {
    resetAgentBrowserForTests();
    uiStore.update({ toasts: [] });
    delivered = true;
    panes = [];
    bridge = installFakeBridge((command) => {
      if (command === "agent_browser_answer") return delivered;
      if (command === "agent_browser_panes") {
        if (panes instanceof Error) throw failure("io", panes.message);
        return panes;
      }
      if (command === "agent_browser_stop") return true;
      return null;
    });
    host = document.createElement("div");
    document.body.append(host);
    dock = createDockview(host, { createComponent: () => ({ element: document.createElement("div"), init: () => undefined }) });
    dock.layout(1200, 800);
    setDockApi(dock);
    // The user works in a large editor; the agent's terminal is a low pane below it.
    dock.addPanel({ id: "editor-1", component: "editor", title: "main.ts" });
    dock.addPanel({ id: "term-7", component: "session", title: "Claude Code", params: { kind: "agent", sessionId: 7 }, position: { referencePanel: "editor-1", direction: "below" } });
    dock.getPanel("term-7")!.group.api.setSize({ height: 200 });
    dock.getPanel("editor-1")!.api.setActive();
  });

  afterEach(() => {
    setDockApi(null);
    dock.dispose();
    host.remove();
    vi.unstubAllGlobals();
  });

  const answers = () => bridge.argsOf("agent_browser_answer");
  const groupOf = (id: string) => dock.getPanel(id)!.group;

  it("opens a new agents pane beside the agent's own pane, leaving the user's pane active", async () => {
    await onAgentBrowserEvent(open({ ask: 4 }));
    const [answer] = answers();
    expect(answer).toMatchObject({ ask: 4, created: true, error: null });
    const pane = dock.getPanel(answer.pane as string)!;
    expect(pane.view.contentComponent).toBe("browser");
    expect(pane.params).toEqual({ url: "http://127.0.0.1:5173/shop", agent: { session: 7, name: "Claude Code" }, profile: "agents" });
    expect(pane.title).toBe("127.0.0.1:5173");
    // Its own group, sharing the terminal's row (the editor keeps its whole width), shown at once so its page loads.
    expect(pane.group).not.toBe(groupOf("term-7"));
    expect(pane.group.api.height).toBe(200);
    expect(groupOf("term-7").api.width).toBe(600);
    expect(groupOf("editor-1").api.width).toBe(1200);
    expect(pane.api.isVisible).toBe(true);
    expect(dock.activePanel?.id).toBe("editor-1");
    expect(dock.activeGroup).toBe(groupOf("editor-1"));
    expect(record(pane.id)).toEqual({ session: 7, name: "Claude Code", stopped: false, doing: "Opening http://127.0.0.1:5173/shop", recent: ["Opening http://127.0.0.1:5173/shop"] });
  });

  it("opens the pane where new panes go when the agent's session has no pane here", async () => {
    await onAgentBrowserEvent(open({ session: 99 }));
    await onAgentBrowserEvent(open({ ask: 2, session: null, name: "Codex" }));
    const [first, second] = answers();
    for (const answer of [first, second]) {
      expect(answer).toMatchObject({ created: true, error: null });
      expect(dock.getPanel(answer.pane as string)?.params).toMatchObject({ profile: "agents" });
    }
    expect(first.pane).not.toBe(second.pane);
    expect(record(second.pane as string)).toMatchObject({ session: null, name: "Codex" });
    expect(dock.activePanel?.id).toBe("editor-1");
  });

  it("reuses the pane the agent had, bringing a hidden tab forward without taking the user's group", async () => {
    dock.addPanel({ id: "browser-old", component: "browser", title: "shop", params: { url: "http://127.0.0.1:5173/", agent: { session: 7, name: "Claude Code" }, profile: "agents" }, position: { referencePanel: "term-7", direction: "within" } });
    dock.getPanel("term-7")!.api.setActive();
    dock.getPanel("editor-1")!.api.setActive();
    expect(dock.getPanel("browser-old")!.api.isVisible).toBe(false);
    await onAgentBrowserEvent(open({ ask: 3, pane: "browser-old" }));
    expect(answers()).toEqual([{ ask: 3, pane: "browser-old", created: false, error: null }]);
    expect(dock.getPanel("browser-old")!.api.isVisible).toBe(true);
    expect(dock.activePanel?.id).toBe("editor-1");
    expect(dock.panels.filter((p) => p.view.contentComponent === "browser")).toHaveLength(1);
    expect(record("browser-old")).toMatchObject({ session: 7, name: "Claude Code", stopped: false });
  });

  it("shows a pane in the empty editor area when the agent's terminal is the bottom panel's only pane", async () => {
    dock.clear();
    dock.addEdgeGroup("bottom", { id: PANEL_GROUP_ID, initialSize: 250 });
    dock.addPanel({ id: "panel-term", component: "session", title: "Terminal", params: { kind: "shell", sessionId: 3 }, position: { referenceGroup: PANEL_GROUP_ID, direction: "within" } });
    await onAgentBrowserEvent(open({ session: 3 }));
    const pane = dock.getPanel(answers()[0].pane as string)!;
    expect(pane.group).not.toBe(groupOf("panel-term"));
    expect(pane.group.api.location.type).toBe("grid");
    expect(pane.api.isVisible).toBe(true);
    expect(groupOf("panel-term").panels.map((p) => p.id)).toEqual(["panel-term"]);
  });

  it.each([
    ["a pane that is gone", "browser-closed"],
    ["a pane that is no Browser pane", "term-7"],
  ])("opens a new pane when the request names %s", async (_, named) => {
    await onAgentBrowserEvent(open({ pane: named }));
    const [answer] = answers();
    expect(answer).toMatchObject({ created: true, error: null });
    expect(answer.pane).not.toBe(named);
    expect(dock.getPanel(answer.pane as string)?.view.contentComponent).toBe("browser");
  });

  it("answers with an error when there is no place for panes or opening fails", async () => {
    vi.spyOn(dock, "addPanel").mockImplementation(() => {
      throw new Error("invalid operation");
    });
    await onAgentBrowserEvent(open({ ask: 1 }));
    setDockApi(null);
    await onAgentBrowserEvent(open({ ask: 2 }));
    expect(answers()).toEqual([
      { ask: 1, pane: null, created: null, error: "invalid operation" },
      { ask: 2, pane: null, created: null, error: NO_PLACE },
    ]);
    expect(agentBrowserStore.get().panes).toEqual({});
  });

  it("leaves a pane made for a request that stopped waiting as a plain page, no agent's", async () => {
    delivered = false;
    await onAgentBrowserEvent(open());
    const pane = dock.getPanel(answers()[0].pane as string)!;
    expect(record(pane.id)).toBeUndefined();
    expect(pane.params).toMatchObject({ agent: null, profile: "agents" });
  });

  it("records each action, keeping the latest few, and brings the pane forward", async () => {
    dock.addPanel({ id: "browser-a", component: "browser", title: "shop", params: {}, position: { referencePanel: "editor-1", direction: "within" } });
    dock.getPanel("editor-1")!.api.setActive();
    const texts = Array.from({ length: RECENT_ACTIONS + 2 }, (_, i) => `Clicked button ${i}`);
    for (const text of texts) await onAgentBrowserEvent({ kind: "action", pane: "browser-a", session: 7, name: "Claude Code", text });
    expect(record("browser-a")).toEqual({ session: 7, name: "Claude Code", stopped: false, doing: texts.at(-1), recent: texts.slice(-RECENT_ACTIONS) });
    expect(dock.getPanel("browser-a")!.api.isVisible).toBe(true);
    expect(dock.activeGroup).toBe(groupOf("editor-1"));
  });

  it("updates a known pane on stopped and ignores an unknown one", async () => {
    await onAgentBrowserEvent({ kind: "action", pane: "p1", session: 7, name: "Claude Code", text: "Typed into Search" });
    await onAgentBrowserEvent({ kind: "stopped", pane: "p1", stopped: true });
    await onAgentBrowserEvent({ kind: "stopped", pane: "p2", stopped: true });
    expect(record("p1")).toMatchObject({ stopped: true, doing: null, recent: ["Typed into Search"] });
    expect(record("p2")).toBeUndefined();
    await onAgentBrowserEvent({ kind: "stopped", pane: "p1", stopped: false });
    expect(record("p1")).toMatchObject({ stopped: false, doing: null });
  });

  it("reads the back end's list after a restart, keeping actions that arrived meanwhile", async () => {
    await onAgentBrowserEvent({ kind: "action", pane: "p1", session: 7, name: "Claude Code", text: "Scrolled down" });
    panes = [
      { pane: "p1", session: 7, name: "Claude Code", stopped: true },
      { pane: "p2", session: null, name: "Codex", stopped: false },
    ];
    expect(agentBrowserStore.get().loaded).toBe(false);
    await loadAgentPanes();
    expect(agentBrowserStore.get()).toEqual({
      loaded: true,
      panes: {
        p1: { session: 7, name: "Claude Code", stopped: true, doing: "Scrolled down", recent: ["Scrolled down"] },
        p2: { session: null, name: "Codex", stopped: false, doing: null, recent: [] },
      },
    });
  });

  it("is loaded even when the list cannot be read", async () => {
    panes = new Error("no browser tools");
    await loadAgentPanes();
    expect(agentBrowserStore.get()).toEqual({ loaded: true, panes: {} });
  });

  it("takes a pane back and gives it back; a failure is an error toast and changes nothing", async () => {
    await onAgentBrowserEvent({ kind: "action", pane: "p1", session: 7, name: "Claude Code", text: "Clicked Buy" });
    await setAgentStopped("p1", true);
    expect(bridge.argsOf("agent_browser_stop")).toEqual([{ pane: "p1", stopped: true }]);
    expect(record("p1")).toMatchObject({ stopped: true, doing: null });

    installFakeBridge(() => {
      throw failure("internal", "the back end is gone");
    });
    await setAgentStopped("p1", false);
    expect(record("p1")).toMatchObject({ stopped: true });
    expect(uiStore.get().toasts.at(-1)).toMatchObject({ kind: "error", message: "The page could not be given back: the back end is gone" });
  });
});

describe("the agent strip", () => {
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  let bridge: FakeBridge;
  let release: () => void;

  beforeEach(() => {
    resetAgentBrowserForTests();
    bridge = installFakeBridge((command) => (command === "agent_browser_stop" ? new Promise((r) => (release = () => r(true))) : null));
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });

  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    vi.unstubAllGlobals();
  });

  const strip = () => host.querySelector<HTMLElement>('[data-testid="agent-browser-strip"]');
  const name = () => host.querySelector(".zv-agent-strip-name");
  const button = () => host.querySelector<HTMLButtonElement>("button");
  const agent = { session: 7, name: "Claude Code" };
  const known = (patch: object) => ({ session: 7, name: "Claude", stopped: false, doing: null, recent: [], ...patch });

  it.each([
    ["unknown before the list is read", false, undefined, "Claude Code", "Uses this page", null, false],
    ["unknown after the list is read", true, undefined, "Claude Code", "Opened this page before ZUVOFORGE restarted", null, false],
    ["known and idle", true, known({}), "Claude", "Uses this page", "Stop agent", true],
    ["known and acting", true, known({ doing: "Opening http://x.test/" }), "Claude", "Opening http://x.test/", "Stop agent", true],
    ["stopped", true, known({ stopped: true }), "Claude", "Stopped: it can no longer use this page", "Let it use the page", false],
  ])("shows a pane %s", async (_, loaded, rec, shownName, state, buttonText, live) => {
    agentBrowserStore.set({ loaded, panes: rec ? { p1: rec } : {} });
    await act(async () => root.render(<AgentStrip pane="p1" agent={agent} />));
    expect(strip()?.title).toContain("never type passwords or payment details");
    expect(name()?.textContent).toBe(shownName);
    expect(name()?.classList.contains("zv-agent-strip-live")).toBe(live);
    expect(host.querySelector(".zv-agent-strip-doing")?.textContent).toBe(state);
    expect(button()?.textContent ?? null).toBe(buttonText);
  });

  it("is absent on a pane no agent uses", async () => {
    agentBrowserStore.set({ loaded: true, panes: {} });
    await act(async () => root.render(<AgentStrip pane="p1" agent={null} />));
    expect(strip()).toBeNull();
  });

  it("stops the agent and lets it use the page again, the button disabled while the call runs", async () => {
    agentBrowserStore.set({ loaded: true, panes: { p1: known({ doing: "Clicked Buy" }) } });
    await act(async () => root.render(<AgentStrip pane="p1" agent={agent} />));
    await act(async () => button()!.click());
    expect(button()!.disabled).toBe(true);
    await act(async () => release());
    expect(bridge.argsOf("agent_browser_stop")).toEqual([{ pane: "p1", stopped: true }]);
    expect(button()!.textContent).toBe("Let it use the page");
    expect(button()!.disabled).toBe(false);
    await act(async () => button()!.click());
    await act(async () => release());
    expect(bridge.argsOf("agent_browser_stop")[1]).toEqual({ pane: "p1", stopped: false });
    expect(button()!.textContent).toBe("Stop agent");
    expect(host.querySelector(".zv-agent-strip-doing")?.textContent).toBe("Uses this page");
  });
});
