import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const ipc = vi.hoisted(() => ({
  answers: new Map<string, (args: Record<string, unknown>) => unknown>(),
  calls: [] as [string, Record<string, unknown>][],
  handlers: new Map<string, (payload: unknown) => void>(),
  reconnected: [] as (() => void)[],
}));
vi.mock("../../src/ipc/transport", async (original) => ({
  ...(await original<typeof import("../../src/ipc/transport")>()),
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    ipc.calls.push([command, args]);
    const answer = ipc.answers.get(command);
    if (!answer) throw { kind: "Internal", message: `no answer for ${command}` };
    return answer(args);
  },
  onSocketReconnect: (hook: () => void) => {
    ipc.reconnected.push(hook);
    return () => undefined;
  },
}));
vi.mock("../../src/ipc/events", () => ({
  listen: async (name: string, handler: (payload: unknown) => void) => {
    ipc.handlers.set(name, handler);
    return () => ipc.handlers.delete(name);
  },
}));

import type { MissionListItem, MissionState, MissionView } from "../../src/ipc/vantor";
import { missionsStore, onMissionChanged, resetMissionsForTests, useMissions } from "../../src/missions/missionStore";

function item(id: string, state: MissionState): MissionListItem {
  return { mission: { id, state } as MissionListItem["mission"], counts: { total: 0, done: 0, busy: 0, stopped: 0 } };
}

function view(id: string, state: MissionState): MissionView {
  return { mission: { id, state } as MissionView["mission"], tasks: [], edges: [], events: [], sessions: {}, plannerSession: null, review: null };
}

const commands = () => ipc.calls.map(([c, a]) => (a.id ? `${c} ${a.id}` : c)).sort();

beforeEach(() => {
  resetMissionsForTests();
  ipc.answers.clear();
  ipc.calls.length = 0;
  ipc.handlers.clear();
  ipc.reconnected.length = 0;
});

afterEach(() => vi.useRealTimers());

describe("useMissions", () => {
  it("loads the list; a failed list reads as empty", async () => {
    ipc.answers.set("vantor_list", () => [item("vm1", "done")]);
    await useMissions.load();
    expect(missionsStore.get().missions).toEqual([item("vm1", "done")]);
    ipc.answers.delete("vantor_list");
    await useMissions.load();
    expect(missionsStore.get().missions).toEqual([]);
  });

  it("keeps a view or the error of its last load, never both, and forgets both", async () => {
    ipc.answers.set("vantor_view", ({ id }) => view(id as string, "ready"));
    await useMissions.loadView("vm1");
    expect(missionsStore.get().views.vm1.mission.state).toBe("ready");
    ipc.answers.set("vantor_view", ({ id }) => {
      throw { kind: "NotFound", message: `not found: there is no VANTOR mission ${id}` };
    });
    await useMissions.loadView("vm1");
    expect(missionsStore.get().views.vm1).toBeUndefined();
    expect(missionsStore.get().errors.vm1).toBe("not found: there is no VANTOR mission vm1");
    ipc.answers.set("vantor_view", ({ id }) => view(id as string, "running"));
    await useMissions.loadView("vm1");
    expect(missionsStore.get().errors.vm1).toBeUndefined();
    useMissions.forget("vm1");
    expect(missionsStore.get()).toMatchObject({ views: {}, errors: {} });
  });

  it("drops an answer that a newer load of the same view overtook", async () => {
    let release: (v: MissionView) => void = () => undefined;
    ipc.answers.set("vantor_view", () => new Promise<MissionView>((r) => (release = r)));
    const slow = useMissions.loadView("vm1");
    const first = release;
    ipc.answers.set("vantor_view", () => view("vm1", "done"));
    await useMissions.loadView("vm1");
    first(view("vm1", "running"));
    await slow;
    expect(missionsStore.get().views.vm1.mission.state).toBe("done");
  });

  it("reloads the list on vantor-changed, and the view only when that mission's view is loaded", async () => {
    ipc.answers.set("vantor_list", () => []);
    ipc.answers.set("vantor_view", ({ id }) => view(id as string, "running"));
    await useMissions.loadView("vm1");
    ipc.calls.length = 0;
    const cases: [unknown, string[]][] = [
      ["vm1", ["vantor_list", "vantor_view vm1"]],
      ["vm2", ["vantor_list"]],
      [null, ["vantor_list"]],
    ];
    for (const [payload, expected] of cases) {
      ipc.calls.length = 0;
      await onMissionChanged(payload);
      expect(commands(), String(payload)).toEqual(expected);
    }
  });

  it("subscribes once; working missions reload on their events, not on a timer, and everything after a reconnect", async () => {
    vi.useFakeTimers();
    ipc.answers.set("vantor_list", () => [item("vm1", "done"), item("vm2", "running")]);
    ipc.answers.set("vantor_view", ({ id }) => view(id as string, id === "vm2" ? "running" : "done"));
    useMissions.watch();
    useMissions.watch();
    expect([...ipc.handlers.keys()]).toEqual(["vantor-changed"]);
    expect(ipc.reconnected).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(0);
    await useMissions.loadView("vm1");
    await useMissions.loadView("vm2");
    ipc.calls.length = 0;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(commands()).toEqual([]);

    ipc.handlers.get("vantor-changed")!("vm2");
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["vantor_list", "vantor_view vm2"]);

    ipc.calls.length = 0;
    ipc.reconnected[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(commands()).toEqual(["vantor_list", "vantor_view vm1", "vantor_view vm2"]);
  });
});
