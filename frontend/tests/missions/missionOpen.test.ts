// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

// A dock of fake panels: what opening a mission and the toggle do to it.
const dock = vi.hoisted(() => ({
  panels: [] as { id: string; params: Record<string, unknown>; api: { updateParameters: (p: Record<string, unknown>) => void; close: () => void } }[],
  active: null as string | null,
  log: [] as string[],
}));
vi.mock("../../src/dock/dock", () => ({
  panelsOfType: () => dock.panels,
  revealPane: (id: string) => dock.log.push(`reveal ${id}`),
  openPane: (type: string, params: Record<string, unknown>, title: string, placement: string) => dock.log.push(`open ${type} ${JSON.stringify(params)} ${title} ${placement}`),
  dockApi: () => ({ activePanel: dock.panels.find((p) => p.id === dock.active) ?? (dock.active ? { id: dock.active } : undefined) }),
}));
vi.mock("../../src/ipc/api", () => ({ call: async () => [], api: {} }));

import { openMission, toggleMissionPane } from "../../src/missions/missionActions";
import { missionsStore, resetMissionsForTests } from "../../src/missions/missionStore";

function pane(id: string, missionId: string | null) {
  const p = {
    id,
    params: { missionId } as Record<string, unknown>,
    api: {
      updateParameters: (next: Record<string, unknown>) => {
        p.params = next;
        dock.log.push(`point ${id} at ${String(next.missionId)}`);
      },
      close: () => dock.log.push(`close ${id}`),
    },
  };
  return p;
}

beforeEach(() => {
  resetMissionsForTests();
  dock.panels = [];
  dock.active = null;
  dock.log = [];
});

describe("opening missions", () => {
  it("reveals the pane showing the mission, else points the first one at it, else opens one", () => {
    const cases: [string, ReturnType<typeof pane>[], string | null, string[]][] = [
      ["no pane", [], "vm1", ['open vantor {"missionId":"vm1"} VANTOR tab']],
      ["the form in no pane", [], null, ['open vantor {"missionId":null} VANTOR tab']],
      ["a pane shows it", [pane("p1", "vm2"), pane("p2", "vm1")], "vm1", ["reveal p2"]],
      ["panes show others", [pane("p1", "vm2"), pane("p2", "vm3")], "vm1", ["point p1 at vm1", "reveal p1"]],
      ["the form is shown", [pane("p1", "vm2"), pane("p2", null)], null, ["reveal p2"]],
    ];
    for (const [name, panels, id, log] of cases) {
      dock.panels = panels;
      dock.log = [];
      openMission(id);
      expect(dock.log, name).toEqual(log);
    }
  });

  it("toggles: closes the active mission pane, reveals another, or opens the first listed mission", () => {
    dock.panels = [pane("p1", "vm1")];
    dock.active = "p1";
    toggleMissionPane();
    expect(dock.log).toEqual(["close p1"]);

    dock.log = [];
    dock.active = "editor-1";
    toggleMissionPane();
    expect(dock.log).toEqual(["reveal p1"]);

    dock.log = [];
    dock.panels = [];
    missionsStore.update({ missions: [{ mission: { id: "vm9" }, counts: { total: 0, done: 0, busy: 0, stopped: 0 } } as never] });
    toggleMissionPane();
    expect(dock.log).toEqual(['open vantor {"missionId":"vm9"} VANTOR tab']);
  });
});
