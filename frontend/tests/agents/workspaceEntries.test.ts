import { describe, expect, it } from "vitest";
import { ELSEWHERE, loadCollapsed, saveCollapsed, workspaceEntries } from "../../src/agents/workspaceEntries";

const recent = (path: string, name: string, lastOpenedMs: number, pinned = false) => ({ path, name, lastOpenedMs, pinned });
const session = (id: number, cwd: string | null, kind = "agent") => ({ id, cwd, kind });

describe("workspace entries", () => {
  it("puts the open roots first, then pinned, then the most recently opened, then by name", () => {
    const entries = workspaceEntries(
      ["/w/open"],
      [recent("/w/old", "old", 10), recent("/w/pinned", "pinned", 5, true), recent("/w/open/", "Open Project", 1), recent("/w/b", "b", 20), recent("/w/a", "a", 20)],
      [],
    );
    expect(entries.map((e) => [e.name, e.current])).toEqual([
      ["Open Project", true], ["pinned", false], ["a", false], ["b", false], ["old", false],
    ]);
    expect(entries[0]).toMatchObject({ path: "/w/open", lastOpenedMs: 1 });
  });

  it("names an open root that is not a recent folder after its last path part", () => {
    expect(workspaceEntries(["/home/me/proj"], [], [])[0]).toMatchObject({ name: "proj", current: true, pinned: false });
  });

  it("places each session under the longest folder that holds it, the rest under Elsewhere", () => {
    const entries = workspaceEntries(
      ["/w/app"],
      [recent("/w/app/packages/ui", "ui", 3), recent("/w/application", "application", 2)],
      [session(4, "/w/app/packages/ui/src", "shell"), session(2, "/w/app/packages/ui"), session(3, "/w/app"), session(5, "/w/application"),
        session(6, "/tmp"), session(7, null, "shell"), session(1, "/w/app/packages/ui/src", "shell")],
    );
    const placed = Object.fromEntries(entries.map((e) => [e.key, e.sessions.map((s) => s.id)]));
    expect(placed).toEqual({ "/w/app": [3], "/w/app/packages/ui": [2, 1, 4], "/w/application": [5], [ELSEWHERE]: [6, 7] });
    expect(entries[entries.length - 1].name).toBe("Elsewhere");
  });

  it("leaves Elsewhere out when every session has a folder", () => {
    expect(workspaceEntries([], [recent("/w", "w", 1)], [session(1, "/w/x")]).map((e) => e.key)).toEqual(["/w"]);
    expect(workspaceEntries([], [], [])).toEqual([]);
  });

  it("keeps folded entries across loads and survives a broken stored value", () => {
    localStorage.clear();
    saveCollapsed(new Set(["/w/app", ELSEWHERE]));
    expect([...loadCollapsed()].sort()).toEqual(["/w/app", ELSEWHERE]);
    localStorage.setItem("zuvo.workspaces.collapsed", "{not json");
    expect(loadCollapsed().size).toBe(0);
    localStorage.setItem("zuvo.workspaces.collapsed", JSON.stringify(["/a", 3, null]));
    expect([...loadCollapsed()]).toEqual(["/a"]);
  });
});
