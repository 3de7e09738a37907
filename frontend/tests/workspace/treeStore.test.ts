// @vitest-environment node
import { describe, expect, it } from "vitest";
import { WorkspaceTreeStore } from "../../src/workspace/treeStore";
import { treeRows } from "../../src/explorer/treeRows";
import type { DirEntry } from "../../src/ipc/types";

// A fake file system whose listings answer only when the test lets them.
function fakeDisk() {
  const folders = new Map<string, string[]>();
  const pending: { path: string; resolve: () => void }[] = [];
  const calls: string[] = [];
  const entry = (folder: string, name: string): DirEntry => ({ name, path: `${folder}/${name}`, kind: name.includes(".") ? "file" : "dir", isSymlink: false, size: 0, mtimeMs: 0 });
  const backend = {
    async listDir(path: string) {
      calls.push(path);
      await new Promise<void>((resolve) => pending.push({ path, resolve }));
      const names = folders.get(path);
      if (!names) throw { kind: "NotFound", message: `not found: ${path}` };
      return names.map((n) => entry(path, n));
    },
    listFiles: async () => ({ files: [], truncated: false }),
    listFolders: async () => [],
  };
  const settle = async () => {
    for (let i = 0; i < 100 && pending.length > 0; i++) {
      pending.shift()!.resolve();
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return { folders, calls, backend, settle, inflight: () => pending.length };
}

const names = (store: WorkspaceTreeStore, key: string) => store.get().dirs[key]?.entries?.map((e) => e.name) ?? null;

describe("the workspace tree store", () => {
  it("lists a folder at most twice for a burst of changes, and keeps the last listing", async () => {
    const disk = fakeDisk();
    disk.folders.set("/w", ["a.txt"]);
    const store = new WorkspaceTreeStore(disk.backend);
    store.setInfo({ roots: ["/w/"], name: "w" });
    const first = store.loadDir("/w");
    const burst: Promise<void>[] = [];
    for (let i = 0; i < 200; i++) {
      disk.folders.set("/w", Array.from({ length: i + 1 }, (_, j) => `f${j}.txt`));
      burst.push(store.refresh([`/w/f${i}.txt`]));
      expect(disk.inflight()).toBeLessThanOrEqual(1);
    }
    await disk.settle();
    await Promise.all([first, ...burst]);
    expect(disk.calls.filter((c) => c === "/w")).toHaveLength(2);
    expect(names(store, "/w")).toHaveLength(200);
    expect(store.get().dirs["/w"].loading).toBe(false);
  });

  it("reloads only known folders: the changed path and its parent", async () => {
    const disk = fakeDisk();
    disk.folders.set("/w", ["src", "b.txt"]);
    disk.folders.set("/w/src", ["x.ts"]);
    const store = new WorkspaceTreeStore(disk.backend);
    store.setInfo({ roots: ["/w"], name: "w" });
    const loading = store.loadDir("/w");
    await disk.settle();
    await loading;
    disk.calls.length = 0;
    const refreshing = store.refresh(["/w/src/x.ts", "/w/other/deep/y.ts"]);
    await disk.settle();
    await refreshing;
    expect(disk.calls).toEqual([]);
    const again = store.refresh(["/w/src"]);
    await disk.settle();
    await again;
    expect(disk.calls).toEqual(["/w"]);
  });

  it("drops answers that arrive after the workspace changed, and shows listing errors in place", async () => {
    const disk = fakeDisk();
    disk.folders.set("/w", ["old.txt"]);
    disk.folders.set("/v", ["new.txt", "gone"]);
    const store = new WorkspaceTreeStore(disk.backend);
    store.setInfo({ roots: ["/w"], name: "w" });
    const stale = store.loadDir("/w");
    store.setInfo({ roots: ["/v"], name: "v" });
    const fresh = store.loadDir("/v");
    await disk.settle();
    await Promise.all([stale, fresh]);
    expect(store.get().dirs["/w"]).toBeUndefined();
    expect(names(store, "/v")).toEqual(["new.txt", "gone"]);

    await Promise.all([store.expand("/v/gone"), disk.settle()]);
    const rows = treeRows(store.get()).rows.toArray();
    expect(rows.map((r) => (r.kind === "entry" ? r.name : r.kind === "status" ? `[${r.text}]` : "edit"))).toEqual(["new.txt", "gone", "[not found: /v/gone]"]);
  });

  it("reveals a deep path by expanding its folders from the top, and draws roots only when there are several", async () => {
    const disk = fakeDisk();
    disk.folders.set("/w", ["a"]);
    disk.folders.set("/w/a", ["b"]);
    disk.folders.set("/w/a/b", ["c.ts"]);
    disk.folders.set("/v", []);
    const store = new WorkspaceTreeStore(disk.backend);
    store.setInfo({ roots: ["/w", "/v"], name: "two" });
    const reveal = store.revealPath("/w/a/b/c.ts");
    for (let i = 0; i < 5; i++) await disk.settle();
    await reveal;
    expect(disk.calls).toEqual(["/w", "/w/a", "/w/a/b"]);
    expect(store.get().selection).toBe("/w/a/b/c.ts");
    const { rows: list, unlisted } = treeRows(store.get());
    const rows = list.toArray();
    expect(rows.map((r) => (r.kind === "entry" ? `${r.depth}:${r.name}` : r.kind))).toEqual(["0:w", "1:a", "2:b", "3:c.ts", "0:v", "status"]);
    expect(unlisted).toEqual(["/v"]);
    store.collapseAll();
    expect(Object.keys(store.get().expanded).sort()).toEqual(["/v", "/w"]);
  });

  it("starts new entries in the selected folder, the selected file's folder, or the first root", async () => {
    const disk = fakeDisk();
    disk.folders.set("/w", ["src", "top.md"]);
    disk.folders.set("/w/src", ["x.ts"]);
    const store = new WorkspaceTreeStore(disk.backend);
    store.setInfo({ roots: ["/w", "/v"], name: "two" });
    const loading = store.revealPath("/w/src/x.ts");
    for (let i = 0; i < 3; i++) await disk.settle();
    await loading;
    const cases: [string | null, string | null][] = [
      [null, "/w"],
      ["/v", "/v"],
      ["/w/src", "/w/src"],
      ["/w/src/x.ts", "/w/src"],
      ["/w/top.md", "/w"],
    ];
    for (const [selection, folder] of cases) expect(store.folderFor(selection), String(selection)).toBe(folder);

    // A new entry in a folder never listed expands it, lists it, and the edit row comes first.
    disk.folders.set("/v", ["old.txt"]);
    store.startNewEntry("new-folder", "/v/");
    await disk.settle();
    expect(store.get().edit).toEqual({ kind: "new-folder", parent: "/v" });
    expect(store.get().expanded["/v"]).toBe(true);
    const rows = treeRows(store.get()).rows.toArray().filter((r) => r.key.includes("/v"));
    expect(rows.map((r) => (r.kind === "entry" ? r.name : r.kind))).toEqual(["v", "edit", "old.txt"]);
  });
});
