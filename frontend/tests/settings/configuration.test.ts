import { describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";

// The extensions' configuration against a fake native side: files by path, the user scope in `user`.
// `before` runs ahead of each answer and may hold it back.
async function setup(files: Record<string, string>, user: Record<string, unknown> = {}, before?: (command: string) => Promise<void> | void) {
  vi.resetModules();
  const disk = new Map(Object.entries(files));
  const store = { ...user };
  const answer = (command: string, args: Record<string, unknown>) => {
    const path = String(args.path);
    switch (command) {
      case "settings_get_user":
        return structuredClone(store);
      case "settings_set_user":
        if (args.value === null) delete store[String(args.key)];
        else store[String(args.key)] = args.value;
        return null;
      case "fs_read_text": {
        const text = disk.get(path);
        if (text === undefined) throw failure(path.endsWith("locked/.vscode/settings.json") ? "PermissionDenied" : "NotFound", "no access");
        return { content: text, encoding: "utf8", eol: "lf", size: text.length, mtimeMs: 1 };
      }
      case "fs_create_dir":
        if ([...disk.keys()].some((p) => p.startsWith(`${path}/`))) throw failure("AlreadyExists", "exists");
        return null;
      case "fs_write_text":
        disk.set(path, String(args.content));
        return null;
      case "workspace_trust_get":
        return { roots: ["/w"], state: "trusted" };
      default:
        return null;
    }
  };
  const bridge = installFakeBridge(async (command, args) => {
    await before?.(command);
    return answer(command, args);
  });
  const configuration = await import("../../src/settings/configuration");
  const settings = await import("../../src/settings/useSettings");
  const { uiStore } = await import("../../src/ui/useUi");
  return { configuration, settings, disk, store, bridge, toasts: () => uiStore.get().toasts.map((t) => t.message) };
}

describe("the extensions' configuration", () => {
  it("gives a when clause's config key the folder's value, else the user's, else the declared default; a workbench key as the workbench applies it", async () => {
    const { configuration } = await setup(
      { "/a/.vscode/settings.json": '{ "myext.trace": "messages", "editor.fontSize": 30 }' },
      { "myext.trace": "verbose", "myext.level": 3 },
    );
    await configuration.loadConfiguration(["/a"]);
    const { extensionSettingsStore } = await import("../../src/settings/extensionSettings");
    const declared = (key: string, value: unknown) => ({ key, title: key, description: "", schema: { default: value } });
    extensionSettingsStore.set({ groups: [{ extId: "me.myext", name: "My", title: "My", settings: [declared("myext.trace", "off"), declared("myext.color", "red")] }] });
    const cases: [string, unknown][] = [
      ["myext.trace", "messages"],
      ["myext.level", 3],
      ["myext.color", "red"],
      ["myext.unknown", undefined],
      // The workbench reads its own settings from .zuvo and its settings store, not from .vscode.
      ["editor.fontSize", 14],
    ];
    for (const [key, value] of cases) expect(configuration.whenSettingValue(key), key).toEqual(value);
  });

  it("merges each root's .vscode then .zuvo file in root order and keeps every user key but the key bindings", async () => {
    const { configuration } = await setup(
      {
        "/a/.vscode/settings.json": '{\n  // mine\n  "myext.trace": "off",\n  "myext.level": 1,\n  "[python]": { "myext.trace": "verbose" }\n}',
        "/a/.zuvo/settings.json": '{ "myext.trace": "messages", "editor.tabSize": 3 }',
        "/b/.vscode/settings.json": "[1, 2]",
        "/b/.zuvo/settings.json": '{ "myext.level": 2, "editor.tabSize": "wide" }',
        "/c/.vscode/settings.json": "{ not json",
      },
      { "myext.trace": "verbose", "editor.fontSize": 15, keybindings: { "a.b": "ctrl+b" } },
    );
    await configuration.loadConfiguration(["/a", "/b", "/c"]);
    const state = configuration.configurationStore.get();
    expect(state.user).toEqual({ "myext.trace": "verbose", "editor.fontSize": 15 });
    // Whole members win, a language block included; a non-object file and a broken one count as empty.
    expect(state.workspace).toEqual({ "myext.trace": "messages", "myext.level": 2, "[python]": { "myext.trace": "verbose" }, "editor.tabSize": "wide" });
    expect(state.version).toBe(1);
    await configuration.loadConfiguration(["/a", "/b", "/c"]);
    expect(configuration.configurationStore.get().version).toBe(1); // nothing changed
    await configuration.loadConfiguration([]);
    expect(configuration.configurationStore.get()).toMatchObject({ workspace: {}, version: 2, roots: [] });
  });

  it("writes a plain key to the user scope or the first root's .vscode file, keeping its comments", async () => {
    const file = '{\n  // tracing\n  "myext.trace": "off"\n}\n';
    const { configuration, disk, store } = await setup({ "/a/.vscode/settings.json": file, "/b/.vscode/settings.json": "{}" });
    await configuration.loadConfiguration(["/a", "/b"]);
    expect(await configuration.updateConfiguration("myext.trace", "verbose", 2, null)).toBe(true);
    expect(await configuration.updateConfiguration("myext.paths", ["x", "y"], 2, null)).toBe(true);
    expect(disk.get("/a/.vscode/settings.json")).toBe('{\n  // tracing\n  "myext.trace": "verbose",\n  "myext.paths": [\n    "x",\n    "y"\n  ]\n}\n');
    expect(disk.get("/b/.vscode/settings.json")).toBe("{}");
    expect(configuration.configurationStore.get().workspace).toEqual({ "myext.trace": "verbose", "myext.paths": ["x", "y"] });
    expect(await configuration.updateConfiguration("myext.paths", null, 2, null)).toBe(true);
    expect(disk.get("/a/.vscode/settings.json")).toBe('{\n  // tracing\n  "myext.trace": "verbose"\n}\n');

    expect(await configuration.updateConfiguration("myext.trace", "messages", 1, null)).toBe(true);
    expect(store).toEqual({ "myext.trace": "messages" });
    expect(configuration.configurationStore.get().user).toEqual({ "myext.trace": "messages" });
    expect(await configuration.updateConfiguration("myext.trace", null, 1, null)).toBe(true);
    expect(store).toEqual({});
  });

  it("answers a write once the configuration holds it, also when a newer read of the files overtook its own", async () => {
    // The folder's watcher reloads the files while the write's own reload is still reading them.
    const held: (() => void)[] = [];
    let written = false;
    const { configuration } = await setup({ "/a/.vscode/settings.json": '{ "myext.trace": "messages" }' }, {}, (command) => {
      if (command === "fs_write_text") written = true;
      else if (written && command === "fs_read_text") return new Promise<void>((open) => held.push(open));
    });
    await configuration.loadConfiguration(["/a"]);
    const seen = configuration
      .updateConfiguration("myext.trace", "verbose", 2, null)
      .then((ok) => ({ ok, trace: configuration.configurationStore.get().workspace["myext.trace"] }));
    await vi.waitFor(() => expect(held).toHaveLength(2));
    const watcher = configuration.loadConfiguration();
    await vi.waitFor(() => expect(held).toHaveLength(4));
    for (const open of held.splice(0, 2)) open();
    await new Promise((settled) => setTimeout(settled, 0));
    for (const open of held.splice(0)) open();
    expect(await seen).toEqual({ ok: true, trace: "verbose" });
    await watcher;
  });

  it("makes the .vscode folder and file in a root that has neither", async () => {
    const { configuration, disk, bridge } = await setup({});
    await configuration.loadConfiguration(["/a"]);
    expect(await configuration.updateConfiguration("myext.trace", "verbose", 2, null)).toBe(true);
    expect(bridge.argsOf("fs_create_dir")).toEqual([{ path: "/a/.vscode" }]);
    expect(disk.get("/a/.vscode/settings.json")).toBe('{\n  "myext.trace": "verbose"\n}\n');
  });

  it("edits a language's block in either scope and removes the block with its last key", async () => {
    const { configuration, settings, disk, store, bridge } = await setup(
      { "/a/.vscode/settings.json": '{\n  "[go]": { "myext.trace": "off" }\n}\n' },
      { "editor.tabSize": 2, "[python]": { "editor.wordWrap": "on" } },
    );
    await settings.loadUser();
    await configuration.loadConfiguration(["/a"]);
    expect(await configuration.updateConfiguration("editor.tabSize", 4, 1, "python")).toBe(true);
    expect(await configuration.updateConfiguration("myext.lint", { on: true }, 1, "python")).toBe(true);
    expect(store["[python]"]).toEqual({ "editor.wordWrap": "on", "editor.tabSize": 4, "myext.lint": { on: true } });
    // The workbench's own store reloads the user settings, so the editor sees the block at once.
    expect(settings.effectiveFor("python")["editor.tabSize"]).toBe(4);
    for (const key of ["editor.wordWrap", "editor.tabSize", "myext.lint"]) await configuration.updateConfiguration(key, null, 1, "python");
    expect(bridge.argsOf("settings_set_user").at(-1)).toEqual({ key: "[python]", value: null });
    expect("[python]" in store).toBe(false);

    expect(await configuration.updateConfiguration("myext.trace", "verbose", 2, "go")).toBe(true);
    expect(await configuration.updateConfiguration("editor.tabSize", 8, 2, "rust")).toBe(true);
    expect(disk.get("/a/.vscode/settings.json")).toBe('{\n  "[go]": { "myext.trace": "verbose" },\n  "[rust]": {\n    "editor.tabSize": 8\n  }\n}\n');
    await configuration.updateConfiguration("myext.trace", null, 2, "go");
    expect(disk.get("/a/.vscode/settings.json")).toBe('{\n  "[rust]": {\n    "editor.tabSize": 8\n  }\n}\n');
  });

  it("refuses what it cannot write, with the reason, and leaves the files alone", async () => {
    const broken = '{"a": 1,, broken';
    const { configuration, disk, bridge, toasts } = await setup({ "/a/.vscode/settings.json": broken });
    const cases: [string, unknown, number, string | null, string][] = [
      ["editor.tabSize", 99, 1, null, "Invalid value for editor.tabSize"],
      ["editor.tabSize", 2, 1, "a]b", "Invalid language for editor.tabSize: a]b"],
      ["myext.trace", "on", 2, null, "Open a folder to change workspace settings."],
    ];
    for (const [key, value, target, language, message] of cases) {
      expect(await configuration.updateConfiguration(key, value, target, language)).toBe(false);
      expect(toasts().at(-1)).toBe(message);
    }
    expect(bridge.argsOf("settings_set_user")).toEqual([]);

    await configuration.loadConfiguration(["/a"]);
    expect(await configuration.updateConfiguration("myext.trace", "on", 2, null)).toBe(false);
    expect(toasts().at(-1)).toMatch(/^Could not save myext\.trace: /);
    expect(disk.get("/a/.vscode/settings.json")).toBe(broken);

    // A file that exists but cannot be read is not replaced by a new one.
    await configuration.loadConfiguration(["/locked"]);
    expect(await configuration.updateConfiguration("myext.trace", "on", 2, null)).toBe(false);
    expect(toasts().at(-1)).toBe("Could not save myext.trace: no access");
    expect(bridge.argsOf("fs_write_text")).toEqual([]);
  });
});

describe("a folder's extension keys", () => {
  it("are not reported as invalid once an installed extension declares them; the rest still are", async () => {
    const folder = '{ "myext.trace": "verbose", "other.key": 1, "editor.tabSize": 99, "[python]": { "myext.trace": "off" } }';
    const { settings, toasts } = await setup({ "/w/.zuvo/settings.json": folder });
    const { trustLoader } = await import("../../src/workspace/trust");
    let declared: ReadonlySet<string> | null = null;
    settings.setContributedSettings(() => declared);
    await settings.loadWorkspace("/w", trustLoader);
    // The extensions' list is not known yet: the report waits for it.
    expect(toasts()).toEqual([]);
    declared = new Set(["myext.trace"]);
    settings.contributedSettingsChanged();
    expect(toasts()).toEqual(["Ignored invalid workspace settings: editor.tabSize, other.key"]);
    settings.contributedSettingsChanged();
    expect(toasts()).toHaveLength(1);
    expect(settings.settingsStore.get().languages.workspace).toEqual({ python: { "myext.trace": "off" } });

    declared = new Set(["myext.trace", "other.key"]);
    await settings.loadWorkspace("/w", trustLoader);
    expect(toasts().at(-1)).toBe("Ignored invalid workspace settings: editor.tabSize");
  });
});
