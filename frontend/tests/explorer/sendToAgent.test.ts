// @vitest-environment node
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  return { api: new Proxy({}, { get: () => new Proxy({}, { get: () => pending }) }), call: pending };
});

import { entryMenu } from "../../src/explorer/ExplorerView";
import type { TreeRow } from "../../src/explorer/treeRows";
import { registerMessageTarget, type MessageTarget } from "../../src/panes/messageTargets";
import { closeContextMenu, menuStore, type MenuItem } from "../../src/ui/contextMenu";
import { uiStore } from "../../src/ui/useUi";
import { workspaceTree } from "../../src/workspace/treeStore";

type EntryRow = Extract<TreeRow, { kind: "entry" }>;

function entry(path: string, isDir: boolean): EntryRow {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { kind: "entry", key: path, path, name, depth: 1, isDir, isSymlink: false, isRoot: path === "/w" };
}

function target(paneId: string, name: string, view: "chat" | "terminal"): MessageTarget & { files: string[] } {
  const t = {
    paneId, name, view, files: [] as string[],
    turnsAhead: () => 0,
    send: async () => null,
    attach: async () => {},
    attachFile: async (path: string) => void t.files.push(path),
  };
  return t;
}

const labels = (items: MenuItem[]) => items.filter((i) => i !== "separator").map((i) => (i as { label: string }).label);
const item = (items: MenuItem[], label: string) => items.find((i) => i !== "separator" && i.label === label) as Exclude<MenuItem, "separator">;
const cleanups: (() => void)[] = [];

beforeAll(() => {
  workspaceTree.setInfo({ roots: ["/w"], name: "w" } as Parameters<typeof workspaceTree.setInfo>[0]);
});

afterEach(() => {
  for (const undo of cleanups.splice(0)) undo();
  closeContextMenu();
  uiStore.update({ toasts: [] });
});

describe("the explorer's Send to Agent", () => {
  it("is offered for files, beside Open, and not for folders, roots or the empty area", () => {
    expect(labels(entryMenu(entry("/w/src/main.c", false))).slice(0, 3)).toEqual(["Open", "Open to the Side", "Send to Agent"]);
    for (const row of [entry("/w/src", true), entry("/w", true), null]) expect(labels(entryMenu(row))).not.toContain("Send to Agent");
  });

  it("asks which agent at the pointer when several could take the file, and gives it to that one", async () => {
    const chat = target("p1", "Claude Code", "chat");
    const shell = target("p2", "Codex", "terminal");
    cleanups.push(registerMessageTarget(chat), registerMessageTarget(shell));
    item(entryMenu(entry("/w/notes.txt", false), { x: 140, y: 300 }), "Send to Agent").run!();
    const menu = menuStore.get().menu!;
    expect([menu.x, menu.y]).toEqual([140, 312]);
    expect(labels(menu.items).sort()).toEqual(["Send to Claude Code", "Send to Codex (terminal)"]);
    item(menu.items, "Send to Codex (terminal)").run!();
    await vi.waitFor(() => expect(shell.files).toEqual(["/w/notes.txt"]));
    expect(chat.files).toEqual([]);
  });

  it("says to open an agent when none is open", () => {
    item(entryMenu(entry("/w/notes.txt", false)), "Send to Agent").run!();
    expect(menuStore.get().menu).toBeNull();
    expect(uiStore.get().toasts.map((t) => t.message)).toEqual(["Open an agent to send it files."]);
  });
});
