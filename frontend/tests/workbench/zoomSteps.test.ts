import { describe, expect, it, vi } from "vitest";

// Saves wait until the test lets them through, or fail; every level the window is asked to show is recorded.
const backend = vi.hoisted(() => ({ levels: [] as number[], saves: [] as { release: (ok: boolean) => void }[] }));
vi.mock("../../src/ipc/api", () => ({
  api: {
    core: {
      windowSetZoom: async ({ level }: { level: number }) => void backend.levels.push(level),
      settingsSetUser: () => new Promise((resolve, reject) => backend.saves.push({ release: (ok) => (ok ? resolve(null) : reject({ kind: "db", message: "disk full" })) })),
    },
  },
}));
import { currentZoom, zoomIn, zoomOut } from "../../src/workbench/zoom";
import { setting } from "../../src/settings/useSettings";

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("zoom steps", () => {
  it("adds up quick steps before the store confirms, and goes back when a save fails", async () => {
    const first = zoomIn();
    const second = zoomIn();
    expect(currentZoom()).toBe(2);
    expect(backend.levels).toEqual([1, 2]);
    await flush();
    for (const s of backend.saves.splice(0)) s.release(true);
    await Promise.all([first, second]);
    expect(setting("window.zoomLevel")).toBe(2);
    expect(currentZoom()).toBe(2);

    backend.levels.length = 0;
    const failing = zoomOut();
    expect(backend.levels).toEqual([1]);
    await flush();
    backend.saves.splice(0)[0].release(false);
    await failing;
    expect(setting("window.zoomLevel")).toBe(2);
    expect(backend.levels).toEqual([1, 2]);
  });
});
