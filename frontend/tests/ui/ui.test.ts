import { afterEach, describe, expect, it, vi } from "vitest";
import { animationTimerRunning, animationValue, attachAnimation } from "../../src/ui/animation";
import { placeMenu } from "../../src/ui/contextMenu";
import { choose, confirm, pick, prompt, resolveDialog } from "../../src/ui/dialogs";
import { dismissToast, notify, notifyWithActions, progressToast } from "../../src/ui/notify";
import { initialUi, rightDockShown, ui, uiStore } from "../../src/ui/useUi";

afterEach(() => uiStore.set({ ...initialUi }));

describe("toasts", () => {
  it("keeps five, pushes out the oldest and resolves its pending question with null", async () => {
    const first = notifyWithActions("warning", "Keep it?", ["Yes", "No"]);
    for (let i = 0; i < 5; i++) notify("info", `toast ${i}`);
    await expect(first).resolves.toBeNull();
    const s = uiStore.get();
    expect(s.toasts.map((t) => t.message)).toEqual(["toast 0", "toast 1", "toast 2", "toast 3", "toast 4"]);
    expect(s.notifications).toHaveLength(6);
    expect(s.notifications[0].message).toBe("toast 4");
    expect(s.unread).toBe(6);
  });

  it("resolves the index of a pressed action, and expires by kind", async () => {
    vi.useFakeTimers();
    try {
      const answer = notifyWithActions("info", "Reload?", ["Reload", "Later"]);
      uiStore.get().toasts[0].actions![1].run();
      await expect(answer).resolves.toBe(1);
      expect(uiStore.get().toasts).toHaveLength(0);
      notify("error", "bad");
      notify("info", "fine");
      vi.advanceTimersByTime(4001);
      expect(uiStore.get().toasts.map((t) => t.message)).toEqual(["bad"]);
      vi.advanceTimersByTime(4000);
      expect(uiStore.get().toasts).toHaveLength(0);
      notify("warning", "sticky", 0);
      vi.advanceTimersByTime(60_000);
      expect(uiStore.get().toasts).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("progress toasts add up to 100 and stay out of the notification list", () => {
    const p = progressToast("Indexing");
    expect(uiStore.get().toasts[0].progress?.percent).toBeNull();
    p.report(70);
    p.report(70, "Almost");
    expect(uiStore.get().toasts[0].progress).toMatchObject({ percent: 100, message: "Almost" });
    expect(uiStore.get().notifications).toHaveLength(0);
    p.end();
    expect(uiStore.get().toasts).toHaveLength(0);
    dismissToast(12345);
  });
});

describe("dialogs", () => {
  it("resolves once; a second dialog replaces the first, which resolves null", async () => {
    const a = choose("A", "first", [{ label: "OK", value: "ok", primary: true }]);
    const b = confirm("B", "second", { danger: true, confirmLabel: "Delete" });
    await expect(a).resolves.toBeNull();
    const dialog = uiStore.get().dialog;
    expect(dialog?.kind === "confirm" && dialog.buttons).toEqual([
      { label: "Cancel", value: "cancel" },
      { label: "Delete", value: "ok", primary: true, danger: true },
    ]);
    resolveDialog(null);
    await expect(b).resolves.toBe(false);
    expect(uiStore.get().dialog).toBeNull();
    const c = prompt("Name", { value: "x" });
    resolveDialog("y");
    await expect(c).resolves.toBe("y");
  });

  it("a pick resolves null as soon as the palette shows something else", async () => {
    const chosen = pick([{ id: "1", label: "One" }]);
    ui.openPalette("commands");
    await expect(chosen).resolves.toBeNull();
    expect(uiStore.get().palette?.mode).toBe("commands");
  });
});

describe("the UI store", () => {
  it("opens the secondary side bar on demand in a narrow window and closes that when widened", () => {
    ui.setWindowWidth(1000);
    expect(rightDockShown(uiStore.get())).toBe(false);
    ui.toggleRightDock();
    expect(rightDockShown(uiStore.get())).toBe(true);
    ui.setWindowWidth(1400);
    expect(uiStore.get().rightDockNarrowOpen).toBe(false);
    ui.setWindowWidth(1000);
    expect(rightDockShown(uiStore.get())).toBe(false);
  });

  it("toggles a side bar view and keeps widths in range", () => {
    ui.showSidebarView("search");
    expect(uiStore.get()).toMatchObject({ sidebarVisible: true, sidebarView: "search" });
    ui.showSidebarView("search");
    expect(uiStore.get().sidebarVisible).toBe(false);
    ui.setSidebarWidth(5000);
    ui.setRightDockWidth(10.4);
    expect([uiStore.get().sidebarWidth, uiStore.get().rightDockWidth]).toEqual([700, 220]);
  });

  it("keeps menus inside the window", () => {
    expect(placeMenu(1000, 700, 240, 200, 1024, 768)).toEqual({ left: 780, top: 564 });
    expect(placeMenu(-20, 10, 240, 200, 1024, 768)).toEqual({ left: 4, top: 10 });
  });
});

describe("animations", () => {
  it("computes each kind from the clock and runs a timer only while something is attached", () => {
    expect(animationValue("spin", 1200 + 160)).toBe("rotate(48deg)");
    expect(animationValue("pulse", 0)).toBe("1.00");
    expect(animationValue("blink", 1499)).toBe("1");
    expect(animationValue("star", 160 * 13)).toBe("✶");
    expect(animationValue("shimmer", 0)).toBe("100%");
    expect(animationTimerRunning()).toBe(false);
    const el = document.createElement("div");
    const detach = attachAnimation(el, "pulse");
    expect(el.style.opacity).not.toBe("");
    expect(animationTimerRunning()).toBe(true);
    detach();
    expect(el.style.opacity).toBe("");
    expect(animationTimerRunning()).toBe(false);
  });
});
