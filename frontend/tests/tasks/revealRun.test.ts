// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

// A task's terminal is shown in the panel; it keeps the keyboard only when the task asks for focus.

const dock = vi.hoisted(() => {
  const panels = new Map<string, { id: string; api: { setActive: () => void } }>();
  const state = { active: null as string | null, order: [] as string[] };
  const panel = (id: string) => {
    const p = { id, api: { setActive: () => ((state.active = id), state.order.push(id)) } };
    panels.set(id, p);
    return p;
  };
  return {
    panels, state, panel,
    openPane: vi.fn((_type: string, _params: unknown, _title: string, _placement: string, _options: { inactive?: boolean }) => panel("session-new")),
    revealPane: vi.fn((id: string) => panels.get(id)?.api.setActive()),
    dockApi: () => ({ activePanel: state.active ? panels.get(state.active) : undefined, getPanel: (id: string) => panels.get(id) }),
  };
});
vi.mock("../../src/dock/dock", () => ({ openPane: dock.openPane, revealPane: dock.revealPane, dockApi: dock.dockApi }));

import { revealRun } from "../../src/tasks/terminalStarter";
import { addRun, findRun, type TaskRun } from "../../src/tasks/runsStore";

const run = (id: string, paneId: string | null): TaskRun => ({
  id, key: `k-${id}`, label: "build", sessionId: 4, sessionStartedMs: 1, ptyId: null, paneId, startedMs: 1, endedMs: null,
  exitCode: null, isBackground: false, panel: "shared", busy: false, problems: 0,
});

describe("revealing a task's terminal", () => {
  beforeEach(() => {
    dock.panels.clear();
    dock.state.order = [];
    dock.panel("editor-1").api.setActive();
    dock.state.order = [];
    dock.openPane.mockClear();
  });

  it.each([
    ["a new pane, focus asked", null, true, ["session-new"], "session-new"],
    ["a new pane, no focus", null, false, ["session-new", "editor-1"], "editor-1"],
    ["its open pane, focus asked", "session-old", true, ["session-old"], "session-old"],
    ["its open pane, no focus", "session-old", false, ["session-old", "editor-1"], "editor-1"],
  ])("%s", (name, paneId, focus, activations, activeAfter) => {
    if (paneId) dock.panel(paneId);
    const r = run(name, paneId);
    addRun(r);
    revealRun(r, focus);
    expect(dock.state.order).toEqual(activations);
    expect(dock.state.active).toBe(activeAfter);
    expect(findRun(r.id)?.paneId).toBe(paneId ?? "session-new");
    expect(dock.openPane).toHaveBeenCalledTimes(paneId ? 0 : 1);
    if (!paneId) expect(dock.openPane.mock.calls[0][3]).toBe("panel");
  });
});
