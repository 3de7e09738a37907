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
    const { ACTIVITY_ENTRIES, activityIconsStore } = await import("../../src/workbench/activityIcons");
    const { registerSideView } = await import("../../src/ui/sideViews");
    const { sessionsStore } = await import("../../src/sessions/useSessions");
    for (const entry of ACTIVITY_ENTRIES) registerSideView(entry.id, () => null);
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

  it("shows only the entries whose view exists, in its buttons and in its context menu", async () => {
    vi.resetModules();
    installFakeBridge(() => null);
    const { ActivityBar } = await import("../../src/workbench/ActivityBar");
    const { activityIconsStore } = await import("../../src/workbench/activityIcons");
    const { registerSideView } = await import("../../src/ui/sideViews");
    const { menuStore, closeContextMenu } = await import("../../src/ui/contextMenu");
    registerSideView("explorer", () => null);
    registerSideView("team", () => null);
    // A hidden entry without a view does not make the menu offer "Show All Icons".
    activityIconsStore.set({ hidden: ["scm"] });
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    act(() => root.render(<ActivityBar />));
    const nav = host.querySelector("nav")!;
    const buttons = () => [...nav.querySelectorAll(".zv-activitybar-box:first-child button")].map((b) => b.getAttribute("aria-label"));
    expect(buttons()).toEqual(["Explorer", "Team"]);

    act(() => nav.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 10, clientY: 10 })));
    expect(menuStore.get().menu?.items).toEqual([expect.objectContaining({ label: "Explorer", checked: true }), expect.objectContaining({ label: "Team", checked: true })]);
    closeContextMenu();
    act(() => root.unmount());
    host.remove();
  });
});
