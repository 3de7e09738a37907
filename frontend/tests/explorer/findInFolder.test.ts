// @vitest-environment node
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  return { api: new Proxy({}, { get: () => new Proxy({}, { get: () => pending }) }), call: pending };
});

import { commands } from "../../src/commands/registry";
import { entryMenu } from "../../src/explorer/ExplorerView";
import type { TreeRow } from "../../src/explorer/treeRows";
import { installSearchViews } from "../../src/search/install";
import { clear, searchStore, setQuery } from "../../src/search/searchStore";
import { workspaceTree } from "../../src/workspace/treeStore";

type EntryRow = Extract<TreeRow, { kind: "entry" }>;

const shown: string[] = [];

beforeAll(() => {
  installSearchViews();
  commands.register([{ id: "workbench.view.search", title: "Find in Files", run: () => void shown.push("search") }]);
  workspaceTree.setInfo({ roots: ["/w", "/v"], name: "w" } as Parameters<typeof workspaceTree.setInfo>[0]);
});

afterEach(() => {
  shown.length = 0;
  clear();
});

function entry(path: string, isDir: boolean): EntryRow {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { kind: "entry", key: path, path, name, depth: 1, isDir, isSymlink: false, isRoot: path === "/w" || path === "/v" };
}

async function findInFolderFrom(row: EntryRow | null): Promise<void> {
  const item = entryMenu(row).find((i) => i !== "separator" && i.label === "Find in Folder…");
  if (!item || item === "separator" || !item.run) throw new Error("no Find in Folder… item");
  item.run();
  await vi.waitFor(() => expect(shown).toEqual(["search"]));
}

describe("the explorer's Find in Folder…", () => {
  it.each([
    ["a folder", entry("/w/src/app", true), "src/app/**"],
    ["a file: its folder", entry("/w/src/app/main.c", false), "src/app/**"],
    ["a folder of the second root", entry("/v/lib", true), "lib/**"],
    ["glob characters in the name, matched literally", entry("/w/pages/[id]", true), "pages/\\[id\\]/**"],
    ["a root itself: no restriction", entry("/v", true), ""],
    ["the empty area: the first root", null, ""],
  ])("%s", async (_name, row, include) => {
    setQuery({ include: "stale/**" });
    await findInFolderFrom(row);
    expect(searchStore.get().form.include).toBe(include);
  });
});
