// @vitest-environment node
import { describe, expect, it } from "vitest";
import { treeRows, type TreeRow } from "../../src/explorer/treeRows";
import type { DirEntry } from "../../src/ipc/types";
import type { TreeState } from "../../src/workspace/treeStore";

// A large listing stays one span cut only where something sits inside it; every way of reading
// the rows (by index, in slices, by key, stepping over entries) must see the same order.

const entry = (folder: string, name: string): DirEntry => ({ name, path: `${folder}/${name}`, kind: name.includes(".") ? "file" : "dir", isSymlink: false, size: 0, mtimeMs: 0 });
const listing = (folder: string, names: string[]) => ({ entries: names.map((n) => entry(folder, n)), loading: false, error: null });
const label = (r: TreeRow) => (r.kind === "entry" ? `${r.depth}:${r.name}` : r.kind === "edit" ? `edit:${r.initial}` : `[${r.text}]`);

function state(patch: Partial<TreeState>): TreeState {
  return { info: { roots: ["/w"], name: "w" }, dirs: {}, expanded: { "/w": true }, selection: null, edit: null, clipboard: null, fileList: null, folderList: null, ...patch };
}

const many = Array.from({ length: 5000 }, (_, i) => `f${String(i).padStart(4, "0")}.txt`);
const scene = state({
  dirs: {
    "/w": listing("/w", ["a", ...many.slice(0, 2500), "m", ...many.slice(2500), "z"]),
    "/w/a": listing("/w/a", ["inner.ts"]),
    "/w/m": listing("/w/m", ["deep", "x.md"]),
  },
  expanded: { "/w": true, "/w/a": true, "/w/m": true, "/w/m/deep": true, "/w/f0003.txt": true },
  edit: { kind: "rename", path: "/w/f2600.txt" },
});

describe("explorer rows", () => {
  it("places nested listings, status and rename rows inside a long listing", () => {
    const { rows, unlisted } = treeRows(scene);
    const all = rows.toArray().map(label);
    expect(rows.length).toBe(5000 + 3 + 1 + 2 + 1);
    expect(all.slice(0, 4)).toEqual(["0:a", "1:inner.ts", "0:f0000.txt", "0:f0001.txt"]);
    const m = all.indexOf("0:m");
    expect(all.slice(m - 1, m + 5)).toEqual(["0:f2499.txt", "0:m", "1:deep", "[Loading…]", "1:x.md", "0:f2500.txt"]);
    expect(all.slice(m + 104, m + 106)).toEqual(["edit:f2600.txt", "0:f2601.txt"]);
    expect(all[all.length - 1]).toBe("0:z");
    expect(unlisted).toEqual(["/w/m/deep"]);
    for (const [start, end] of [[0, 5], [m - 3, m + 8], [rows.length - 4, rows.length + 3]]) expect(rows.slice(start, end).map(label)).toEqual(all.slice(start, end));
  });

  it("finds rows by key and steps over rows that are not entries", () => {
    const { rows } = treeRows(scene);
    const all = rows.toArray();
    const cases: [string, number][] = [
      ["/w/a", 0],
      ["/w/a/inner.ts", 1],
      ["/w/f4999.txt", all.length - 2],
      ["/w/m/x.md", all.findIndex((r) => r.key === "/w/m/x.md")],
      ["/w/f2600.txt", rows.indexOfEdit()],
      ["/w/nothing.txt", -1],
    ];
    for (const [key, index] of cases) expect(rows.indexOfKey(key), key).toBe(index);
    const deep = rows.indexOfKey("/w/m/deep");
    expect(rows.entryFrom(deep + 1, 1)?.key).toBe("/w/m/x.md");
    expect(rows.entryFrom(deep + 1, -1)?.key).toBe("/w/m/deep");
    expect(rows.entryFrom(rows.indexOfEdit(), 1)?.key).toBe("/w/f2601.txt");
    expect(rows.at(rows.length)).toBeUndefined();
  });

  it("builds a long listing as one span whatever its length", () => {
    const huge = Array.from({ length: 200_000 }, (_, i) => `g${i}.txt`);
    const { rows } = treeRows(state({ dirs: { "/w": listing("/w", huge) } }));
    expect(rows.length).toBe(200_000);
    expect(rows.at(123_456)).toMatchObject({ kind: "entry", key: "/w/g123456.txt", depth: 0 });
  });
});
