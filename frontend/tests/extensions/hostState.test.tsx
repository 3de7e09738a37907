import { act } from "react";
import { createRoot } from "react-dom/client";
import { beforeEach, describe, expect, it } from "vitest";
import { RuntimeMark } from "../../src/extensions/HostStatusMark";
import { hostStateStore, statusLabel, storeStatuses, type ExtensionStatus } from "../../src/services/extensions/hostState";

// The host's statuses as the Extensions view keeps and words them.

beforeEach(() => hostStateStore.set({ state: "off", message: null, node: null, statuses: {}, startedAt: null }));

describe("statusLabel", () => {
  it.each<[string, ExtensionStatus | undefined, string | null]>([
    ["no status", undefined, null],
    ["active with its time", { id: "a", state: "active", activationMs: 42 }, "activated in 42 ms"],
    ["active without a time", { id: "a", state: "active" }, "activated"],
    ["failed with the error", { id: "a", state: "failed", error: "Cannot find module './x'" }, "failed: Cannot find module './x'"],
    ["restricted before its state", { id: "a", state: "active", restricted: true }, "restricted: the workspace is not trusted"],
    ["incompatible", { id: "a", state: "incompatible" }, "incompatible"],
  ])("%s", (_name, status, label) => {
    expect(statusLabel(status)).toBe(label);
  });
});

describe("the row's runtime mark", () => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  it.each<[string, ExtensionStatus | undefined, string, string | null]>([
    ["no status", undefined, "", null],
    ["active with its time and reason", { id: "a", state: "active", activationMs: 42, reason: "onStartupFinished" }, "42ms", "Activated in 42 ms (onStartupFinished)"],
    ["active without a time", { id: "a", state: "active" }, "", null],
    ["activating", { id: "a", state: "activating" }, "", null],
    ["failed", { id: "a", state: "failed", error: "Cannot find module './x'" }, "●", "Activation failed: Cannot find module './x'"],
    ["failed without a text", { id: "a", state: "failed" }, "●", "Activation failed: unknown error"],
    ["restricted", { id: "a", state: "active", activationMs: 3, restricted: true }, "●", "Restricted Mode: it runs once you trust this folder"],
    ["incompatible", { id: "a", state: "incompatible", error: "needs VS Code ^1.99.0" }, "●", "needs VS Code ^1.99.0"],
  ])("%s", (_name, status, text, title) => {
    if (status) storeStatuses([status]);
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<RuntimeMark extId="A" />));
    expect(host.textContent).toBe(text);
    expect(host.firstElementChild?.getAttribute("title") ?? null).toBe(title);
    act(() => root.unmount());
  });
});

describe("storeStatuses", () => {
  it("keeps statuses by lower-case id, updating one without dropping the others, and ignores what is not a list", () => {
    storeStatuses([{ id: "Acme.One", state: "activating" }, { id: "acme.two", state: "active" }, null, { state: "active" }]);
    storeStatuses([{ id: "ACME.ONE", state: "failed", error: "x" }]);
    storeStatuses("nonsense");
    expect(hostStateStore.get().statuses).toEqual({ "acme.one": { id: "ACME.ONE", state: "failed", error: "x" }, "acme.two": { id: "acme.two", state: "active" } });
  });
});

describe("the @running filter", () => {
  it("shows the extensions the host runs: active or activating, not restricted", async () => {
    const { filterAddOns } = await import("../../src/extensions/addOnList");
    const addOn = (extId: string) => ({ id: `ext:${extId}`, kind: "extension", name: extId, publisher: "acme", description: "", installed: true, extId }) as never;
    const statuses: Record<string, ExtensionStatus> = {
      "acme.on": { id: "Acme.On", state: "active" },
      "acme.starting": { id: "acme.starting", state: "activating" },
      "acme.held": { id: "acme.held", state: "active", restricted: true },
      "acme.broken": { id: "acme.broken", state: "failed", error: "x" },
    };
    const { shown } = filterAddOns([addOn("Acme.On"), addOn("acme.starting"), addOn("acme.held"), addOn("acme.broken"), addOn("acme.idle")], "@running", [], statuses);
    expect(shown.map((a: { extId?: string }) => a.extId)).toEqual(["Acme.On", "acme.starting"]);
  });
});

describe("statuses from an answer that settles late", () => {
  it("take only extensions not reported yet, so a newer report is not undone", () => {
    hostStateStore.update({ statuses: {} });
    storeStatuses([{ id: "acme.hello", state: "active", activationMs: 4 }]);
    storeStatuses([{ id: "Acme.Hello", state: "inactive" }, { id: "acme.other", state: "inactive" }], true);
    expect(hostStateStore.get().statuses["acme.hello"].state).toBe("active");
    expect(hostStateStore.get().statuses["acme.other"].state).toBe("inactive");
  });
});
