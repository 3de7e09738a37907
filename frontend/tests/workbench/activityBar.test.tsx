import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../fixtures/fakeBridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the activity bar", { timeout: 30_000 }, () => {
  it("keeps one button in the tab order as icons are hidden, and badges Workspaces with the running sessions", async () => {
    vi.resetModules();
    installFakeBridge(() => null);
    const { ActivityBar } = await import("../../src/workbench/ActivityBar");
    const { activityIconsStore } = await import("../../src/workbench/activityIcons");
    const { sessionsStore } = await import("../../src/sessions/useSessions");
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    act(() => root.render(<ActivityBar />));
    const nav = host.querySelector("nav")!;
    const tabbable = () => [...host.querySelectorAll<HTMLButtonElement>("button[tabindex='0']")].map((b) => b.getAttribute("aria-label"));

    act(() => nav.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true })));
    expect(tabbable()).toEqual(["Extensions"]);
    act(() => activityIconsStore.set({ hidden: ["memory", "extensions", "vantor"] }));
    expect(tabbable()).toEqual(["Team"]);
    act(() => nav.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", bubbles: true })));
    expect(tabbable()).toEqual(["Workspaces"]);

    const badge = () => host.querySelector("button[aria-label='Workspaces'] .zv-activity-badge")?.textContent ?? null;
    expect(badge()).toBeNull();
    const session = (id: number, running: boolean) => ({ id, running }) as never;
    act(() => sessionsStore.update({ sessions: [session(1, true), session(2, false), session(3, true)] }));
    expect(badge()).toBe("2");
    act(() => root.unmount());
    host.remove();
  });
});
