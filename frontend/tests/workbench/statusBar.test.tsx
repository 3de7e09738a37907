import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: () => pending });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
// The pane in front of the editor area, as the dock would report it.
const front = vi.hoisted(() => ({ pane: null as string | null }));
vi.mock("../../src/dock/dock", async (original) => ({ ...(await original<typeof import("../../src/dock/dock")>()), activeGridPaneId: () => front.pane }));
import { commands } from "../../src/commands/registry";
import { dockStore } from "../../src/dock/dock";
import { docStates } from "../../src/documents/docState";
import { problemsStore, type Problem } from "../../src/documents/problems";
import { sessionsStore } from "../../src/sessions/useSessions";
import type { SessionView } from "../../src/sessions/types";
import { uiStore } from "../../src/ui/useUi";
import { EditorItems } from "../../src/workbench/EditorItems";
import { BrandItem, ProblemsItem, SessionsItem } from "../../src/workbench/WorkbenchItems";

// The status bar items drawn into a page for a given picture of the stores.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;

/** Draws one item into a fresh element of the page. */
function draw(node: React.ReactNode): void {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(node));
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  problemsStore.set({ problems: [] });
  sessionsStore.update({ sessions: [] });
  docStates.update({ cursor: null });
});

const problem = (severity: Problem["severity"]): Problem => ({ path: "/w/a.ts", severity, message: "m", line: 1, column: 1, source: "ts" });

function session(id: number, kind: "agent" | "shell", running: boolean): SessionView {
  return { id, kind, running } as unknown as SessionView;
}

const button = (status: string) => host.querySelector<HTMLButtonElement>(`[data-status="${status}"]`)!;

describe("status bar items", () => {
  it("counts errors and warnings, with singular labels, and opens the problems", async () => {
    const ran: string[] = [];
    commands.register([{ id: "workbench.actions.view.problems", title: "Show Problems", keybinding: "ctrl+shift+m", run: () => void ran.push("problems") }]);
    try {
      problemsStore.set({ problems: [problem("error"), problem("warning"), problem("warning"), problem("other")] });
      draw(<ProblemsItem />);
      expect(button("problems").textContent).toBe(" 1  2");
      expect(button("problems").getAttribute("aria-label")).toBe("Problems: 1 error, 2 warnings");
      expect(button("problems").title).toBe("Problems (Ctrl+Shift+M)");
      act(() => problemsStore.set({ problems: [problem("warning")] }));
      expect(button("problems").getAttribute("aria-label")).toBe("Problems: 0 errors, 1 warning");
      await act(async () => button("problems").click());
      expect(ran).toEqual(["problems"]);
    } finally {
      act(() => commands.unregister(["workbench.actions.view.problems"]));
    }
  });

  it("counts running agents and terminals apart and shows the workspaces view", () => {
    sessionsStore.update({ sessions: [session(1, "agent", true), session(2, "agent", false), session(3, "shell", true), session(4, "agent", true)] });
    draw(<SessionsItem />);
    expect(button("sessions").getAttribute("aria-label")).toBe("Sessions: 2 agents, 1 terminal running");
    uiStore.update({ sidebarVisible: false, sidebarView: "explorer" });
    act(() => button("sessions").click());
    expect(uiStore.get()).toMatchObject({ sidebarVisible: true, sidebarView: "workspaces" });
  });

  it("shows the cursor facts only once an editor reported them, and only while its pane is in front", () => {
    front.pane = "editor-a";
    draw(<EditorItems />);
    expect(host.textContent).toBe("");
    act(() => docStates.update({ cursor: { paneId: "editor-a", line: 3, column: 7, selected: 0, language: "typescript", eol: "CRLF", encoding: "UTF-8", indent: "Spaces: 2" } }));
    expect([...host.querySelectorAll(".zv-status-item")].map((e) => e.textContent)).toEqual(["Ln 3, Col 7", "Spaces: 2", "UTF-8", "CRLF", "typescript"]);
    act(() => docStates.update({ cursor: { paneId: "editor-a", line: 3, column: 7, selected: 12, language: "typescript", eol: "LF", encoding: "UTF-8", indent: "Spaces: 2" } }));
    expect(button("cursor").textContent).toBe("Ln 3, Col 7 (12 selected)");
    // A picture or PDF comes to the front: the text editor's facts are not about it.
    front.pane = "editor-picture";
    act(() => dockStore.set((s) => ({ ...s, version: s.version + 1 })));
    expect(host.textContent).toBe("");
    front.pane = "editor-a";
    act(() => dockStore.set((s) => ({ ...s, version: s.version + 1 })));
    expect(button("cursor").textContent).toBe("Ln 3, Col 7 (12 selected)");
  });

  it("names the launch chord in the brand block's tooltip", () => {
    commands.register([{ id: "zuvo.agent.launch", title: "Launch Agents…", keybinding: "ctrl+shift+a", run: () => undefined }]);
    try {
      draw(<BrandItem />);
      const brand = host.querySelector("button")!;
      expect(brand.title).toBe("ZUVOFORGE: launch agents (Ctrl+Shift+A)");
      expect(brand.getAttribute("aria-label")).toBe("Launch agents");
    } finally {
      act(() => commands.unregister(["zuvo.agent.launch"]));
    }
  });
});
