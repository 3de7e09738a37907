import { describe, expect, it } from "vitest";
import { bridgeWorkspace, editsByPath, type TextEdit, type WorkspaceUi } from "../../src/exthost/workspaceBridge";
import { endpointPair } from "./pair";

// The workspace services against a fake workbench.

const range = (l: number) => ({ startLineNumber: l, startColumn: 1, endLineNumber: l, endColumn: 1 });
const text = (uri: string, l: number, t: string) => ({ kind: "text", uri, edit: { range: range(l), text: t } });
const inRoot = (path: string) => path.startsWith("/w/");

describe("editsByPath", () => {
  it.each<[string, unknown, [string, number][] | null]>([
    ["text and snippet edits grouped by file", { edits: [text("file:///w/a.c", 1, "x"), { kind: "snippet", uri: "file:///w/a.c", range: range(2), snippet: "$1" }, text("file:///w/b%20c.c", 1, "y")] },
      [["/w/a.c", 2], ["/w/b c.c", 1]]],
    ["a file the host already wrote is passed over", { edits: [{ kind: "file", newUri: "file:///w/n.bin", written: true }, text("file:///w/a.c", 1, "x")] }, [["/w/a.c", 1]]],
    ["a rename refuses the whole edit", { edits: [text("file:///w/a.c", 1, "x"), { kind: "file", oldUri: "file:///w/a.c", newUri: "file:///w/b.c" }] }, null],
    ["a file outside the roots refuses the whole edit", { edits: [text("file:///etc/passwd", 1, "x")] }, null],
    ["another scheme refuses the whole edit", { edits: [text("untitled:1", 1, "x")] }, null],
    ["an edit without text refuses the whole edit", { edits: [{ kind: "text", uri: "file:///w/a.c", edit: { range: range(1) } }] }, null],
    ["no list", { edits: "x" }, null],
  ])("%s", (_name, wire, expected) => {
    const found = editsByPath(wire, inRoot);
    expect(found && [...found].map(([path, edits]) => [path, edits.length])).toEqual(expected);
  });
});

function setup() {
  const { workbench, host } = endpointPair();
  const seen = { edits: [] as [string, TextEdit[]][], settings: [] as unknown[], secrets: [] as string[], opened: [] as string[], clip: "" };
  const ui: WorkspaceUi = {
    editFile: async (path, edits) => (seen.edits.push([path, edits]), !path.endsWith("ro.c")),
    mayEdit: inRoot,
    save: async (path) => path === "/w/a.c",
    saveAll: async () => true,
    open: async (path) => (seen.opened.push(path), path !== "/w/missing.c"),
    setSetting: async (scope, key, value, language) => (seen.settings.push([scope, key, value, language]), key !== "bad.key"),
    configuration: () => ({ user: { "acme.level": seen.settings.length }, workspace: {} }),
    secret: {
      get: async (id, key) => (seen.secrets.push(`get ${id} ${key}`), key === "token" ? "s3cret" : null),
      store: async (id, key, value) => void seen.secrets.push(`store ${id} ${key} ${value}`),
      remove: async (id, key) => void seen.secrets.push(`delete ${id} ${key}`),
    },
    clipboard: { read: async () => seen.clip, write: async (t) => void (seen.clip = t) },
    openExternal: async () => true,
  };
  bridgeWorkspace(workbench, ui);
  return { host, seen };
}

describe("bridgeWorkspace", () => {
  it("applies an edit file by file and answers false when a file could not be edited or the edit was refused", async () => {
    const { host, seen } = setup();
    expect(await host.call("workspace.applyEdit", { edits: [text("file:///w/a.c", 1, "x")] })).toBe(true);
    expect(await host.call("workspace.applyEdit", { edits: [text("file:///w/ro.c", 1, "x"), text("file:///w/b.c", 1, "y")] })).toBe(false);
    expect(await host.call("workspace.applyEdit", { edits: [text("file:///tmp/z.c", 1, "x")] })).toBe(false);
    expect(seen.edits.map(([p]) => p)).toEqual(["/w/a.c", "/w/ro.c", "/w/b.c"]);
  });

  it("saves, opens and refuses URIs that are not files", async () => {
    const { host, seen } = setup();
    expect(await host.call("workspace.save", "file:///w/a.c")).toBe(true);
    expect(await host.call("workspace.openDocument", "file:///w/missing.c")).toBe(false);
    await expect(host.call("workspace.openDocument", "untitled:1")).rejects.toThrow("Only file URIs are offered: untitled:1");
    expect(seen.opened).toEqual(["/w/missing.c"]);
  });

  it.each<[unknown, string]>([[1, "user"], [2, "workspace"], [3, "workspace"]])("writes a setting of target %j to the %s settings", async (target, scope) => {
    const { host, seen } = setup();
    await host.call("workspace.updateConfiguration", "acme.level", 3, target, null);
    await host.call("workspace.updateConfiguration", "acme.level", 4, target, "python");
    await host.call("workspace.updateConfiguration", "acme.level", null, target, "");
    expect(seen.settings).toEqual([[scope, "acme.level", 3, null], [scope, "acme.level", 4, "python"], [scope, "acme.level", null, null]]);
  });

  it("tells the host the new configuration before it answers a write, and says so when a setting cannot be written", async () => {
    const { host } = setup();
    const heard: unknown[] = [];
    host.on("config.update", (config: unknown) => void heard.push(config));
    await host.call("workspace.updateConfiguration", "acme.level", 3, 1, null);
    expect(heard).toEqual([{ user: { "acme.level": 1 }, workspace: {} }]);
    await expect(host.call("workspace.updateConfiguration", "bad.key", 1, 1, null)).rejects.toThrow("The setting bad.key could not be written.");
    expect(heard).toHaveLength(1);
  });

  it("passes secrets and the clipboard through, and opens only web and mail links", async () => {
    const { host, seen } = setup();
    expect(await host.call("secrets.get", "acme.x", "token")).toBe("s3cret");
    await host.call("secrets.store", "acme.x", "token", "v2");
    await host.call("secrets.delete", "acme.x", "token");
    expect(seen.secrets).toEqual(["get acme.x token", "store acme.x token v2", "delete acme.x token"]);
    await host.call("window.clipboard.write", "copied");
    expect(await host.call("window.clipboard.read")).toBe("copied");
    expect(await host.call("window.openExternal", "https://example.org")).toBe(true);
    expect(await host.call("window.openExternal", "file:///etc/passwd")).toBe(false);
    expect(await host.call("window.openExternal", "command:workbench.action.quit")).toBe(false);
  });
});
