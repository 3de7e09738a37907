import { afterEach, describe, expect, it } from "vitest";
import { quickInputStore, sendQuickInputEvent } from "../../src/services/quickInputStore";
import { bridgeQuickInput, hostQuickInputEvent, quickInputFields } from "../../src/exthost/quickInputBridge";
import { endpointPair, flush } from "./pair";

// Extensions' quick inputs in the workbench's quick input store, and its events back to the host.

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  quickInputStore.set({ session: null, state: null });
});

describe("quickInputFields", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["a quick pick with items named by index and a separator", { type: "quickPick", items: [{ label: "A", detail: "d" }, { label: "Group", kind: -1 }, { label: "B", picked: true }] },
      { kind: "pick", items: [{ id: "0", label: "A", detail: "d" }, { id: "1", label: "Group", separator: true }, { id: "2", label: "B", picked: true }] }],
    ["an input box", { type: "inputBox", value: "x", password: true, prompt: "Name?" }, { kind: "input", value: "x", password: true, prompt: "Name?" }],
    ["chosen items by index, non-integers dropped", { activeItems: [2, "x", 0], selectedItems: [] }, { activeItems: ["2", "0"], selectedItems: [] }],
    ["an unset field becomes a removal", { title: undefined, busy: true }, { title: null, busy: true }],
  ])("%s", (_name, wire, expected) => {
    expect(quickInputFields(wire)).toEqual(expected);
  });

  it.each<[Parameters<typeof hostQuickInputEvent>[0], unknown]>([
    [{ type: "active", ids: ["1", "3"] }, { type: "active", items: [1, 3] }],
    [{ type: "selection", ids: [] }, { type: "selection", items: [] }],
    [{ type: "value", value: "ab" }, { type: "value", value: "ab" }],
    [{ type: "accept" }, { type: "accept" }],
  ])("turns %j into %j for the host", (event, wire) => {
    expect(hostQuickInputEvent(event)).toEqual(wire);
  });
});

describe("bridgeQuickInput", () => {
  it("shows, updates and hides a session, and sends its events to the host until it is hidden", async () => {
    const { workbench, host } = endpointPair();
    stop = bridgeQuickInput(workbench);
    const events: unknown[] = [];
    host.on("quickInput.event", (session: number, event: unknown) => void events.push([session, event]));
    await host.call("window.quickInput.show", 5, { type: "quickPick", title: "Pick", placeholder: undefined, items: [{ label: "One" }] });
    expect(quickInputStore.get()).toEqual({ session: 5, state: { kind: "pick", title: "Pick", items: [{ id: "0", label: "One" }] } });
    await host.call("window.quickInput.update", 5, { busy: true, title: null });
    expect(quickInputStore.get().state).toEqual({ kind: "pick", busy: true, items: [{ id: "0", label: "One" }] });
    sendQuickInputEvent({ type: "selection", ids: ["0"] });
    sendQuickInputEvent({ type: "hide" });
    sendQuickInputEvent({ type: "accept" });
    await flush();
    expect(events).toEqual([[5, { type: "selection", items: [0] }], [5, { type: "hide" }]]);
    expect(quickInputStore.get().session).toBeNull();
  });

  it("clears the shown session when the connection's services stop", async () => {
    const { workbench, host } = endpointPair();
    stop = bridgeQuickInput(workbench);
    await host.call("window.quickInput.show", 2, { type: "inputBox", value: "" });
    stop();
    stop = null;
    expect(quickInputStore.get().session).toBeNull();
  });
});
