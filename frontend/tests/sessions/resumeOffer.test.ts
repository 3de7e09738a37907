// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { offerResume, resumeAllCommand, resumeOfferStore, resumeWaiting } from "../../src/sessions/resumeOffer";
import { uiStore } from "../../src/ui/useUi";

// Restored agent panes that can continue their conversation: one toast offers them all.

const toasts = () => uiStore.get().toasts.map((t) => t.message);
const offerToast = () => uiStore.get().toasts.find((t) => t.message.includes("from your last session"));

beforeEach(() => {
  vi.useFakeTimers();
  uiStore.update({ toasts: [] });
  resumeOfferStore.set({ offers: new Map() });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the resume offer", () => {
  it("offers every pane registered within the wait once, and Resume All resumes them and takes the toast away", async () => {
    const resumed: string[] = [];
    offerResume("a1", "Claude Code", () => resumed.push("a1"));
    vi.advanceTimersByTime(2000);
    offerResume("a2", "Codex CLI", () => resumed.push("a2"));
    vi.advanceTimersByTime(2000);
    expect(offerToast()).toBeUndefined();
    vi.advanceTimersByTime(600);
    const toast = offerToast()!;
    expect(toast).toMatchObject({
      kind: "info",
      message: "2 agents from your last session are not running.",
      detail: "Claude Code, Codex CLI. Resuming continues each pane's conversation where it stopped.",
    });
    expect(toast.actions!.map((a) => a.label)).toEqual(["Resume All", "Not Now"]);

    toast.actions![0].run();
    await vi.runAllTimersAsync();
    expect(resumed).toEqual(["a1", "a2"]);
    expect(resumeOfferStore.get().offers.size).toBe(0);
    expect(offerToast()).toBeUndefined();
  });

  it("does not offer a pane twice, and withdrawing the last pane dismisses the toast", async () => {
    const withdraw = offerResume("b1", "Gemini CLI", () => undefined);
    vi.advanceTimersByTime(2500);
    expect(offerToast()?.message).toBe("1 agent from your last session is not running.");
    withdraw();
    await vi.runAllTimersAsync();
    expect(offerToast()).toBeUndefined();
    offerResume("b1", "Gemini CLI", () => undefined);
    vi.advanceTimersByTime(5000);
    expect(offerToast()).toBeUndefined();
    expect(resumeOfferStore.get().offers.size).toBe(1);
  });

  it("counts every pane whose agent is not running, and resumes those that have a conversation", async () => {
    const resumed: string[] = [];
    offerResume("d1", "Claude Code", () => resumed.push("d1"));
    offerResume("d2", "Codex CLI", null);
    vi.advanceTimersByTime(2500);
    const toast = offerToast()!;
    expect(toast.message).toBe("2 agents from your last session are not running.");
    expect(toast.detail).toBe("Claude Code. Resuming continues each pane's conversation where it stopped. Codex CLI: no conversation to resume; start it again in its pane.");
    expect(resumeWaiting()).toBe(true);
    toast.actions![0].run();
    await vi.runAllTimersAsync();
    expect(resumed).toEqual(["d1"]);
    expect(resumeWaiting()).toBe(false);
    expect(offerToast()).toBeUndefined();

    // Panes that can only start anew are still counted, without a button that would do nothing.
    offerResume("e1", "Gemini CLI", null);
    offerResume("e2", "Aider", null);
    vi.advanceTimersByTime(2500);
    expect(offerToast()).toMatchObject({ message: "2 agents from your last session are not running.", detail: "Gemini CLI, Aider: no conversation to resume; start them again in their panes." });
    expect(offerToast()!.actions!.map((a) => a.label)).toEqual(["Not Now"]);
    resumeAllCommand();
    expect(toasts().at(-1)).toBe("No agent is waiting to be resumed.");
  });

  it("the command reports how many it resumed", () => {
    const cases: [number, string][] = [[0, "No agent is waiting to be resumed."], [1, "Resuming 1 agent."], [3, "Resuming 3 agents."]];
    for (const [n, text] of cases) {
      resumeOfferStore.set({ offers: new Map() });
      for (let i = 0; i < n; i++) offerResume(`c${n}-${i}`, "Agent", () => undefined);
      resumeAllCommand();
      expect(toasts().at(-1)).toBe(text);
      expect(resumeOfferStore.get().offers.size).toBe(0);
    }
  });
});
