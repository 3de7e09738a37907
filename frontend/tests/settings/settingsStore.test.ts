import { describe, expect, it, vi } from "vitest";

// The settings store against a fake bridge: the folder file lives in `files`, trust in `trust`.
async function setup(initialFile: string | null, trust: "trusted" | "undecided") {
  vi.resetModules();
  const files = new Map<string, string>();
  const FILE = "/w/.zuvo/settings.json";
  if (initialFile !== null) files.set(FILE, initialFile);
  const calls: [string, Record<string, unknown>][] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const command = decodeURIComponent(url.slice("/ipc/".length));
    const args = JSON.parse(String(init.body)) as Record<string, unknown>;
    calls.push([command, args]);
    const ok = (v: unknown) => new Response(JSON.stringify(v), { status: 200 });
    const fail = (kind: string, message: string) => new Response(JSON.stringify({ kind, message }), { status: 400 });
    switch (command) {
      case "workspace_trust_get":
        return ok({ roots: ["/w"], state: trust });
      case "fs_read_text": {
        const text = files.get(String(args.path));
        return text === undefined ? fail("NotFound", "not found") : ok({ content: text, encoding: "utf8", eol: "lf", size: text.length, mtimeMs: 1 });
      }
      case "fs_create_dir":
        return fail("AlreadyExists", "exists");
      case "fs_write_text":
        files.set(String(args.path), String(args.content));
        return ok({ path: args.path, kind: "file", size: 1, mtimeMs: 2, readonly: false });
      default:
        return ok(null);
    }
  });
  (window as unknown as Record<string, unknown>).__ZUVO_INVOKE_KEY__ = "k";
  const settings = await import("../../src/settings/useSettings");
  const { trustLoader } = await import("../../src/workspace/trust");
  const { uiStore } = await import("../../src/ui/useUi");
  return { settings, trustLoader, files, calls, FILE, toasts: () => uiStore.get().toasts.map((t) => t.message) };
}

describe("folder settings", () => {
  it("loads a commented file, drops invalid entries with a warning and ignores program settings until trusted", async () => {
    const { settings, trustLoader, toasts } = await setup('{\n // mine\n "window.zoomLevel": 6.5,\n "editor.tabSize": 2,\n "terminal.shell": "/bin/zsh",\n}', "undecided");
    await settings.loadWorkspace("/w", trustLoader);
    const s = settings.settingsStore.get();
    expect(s.workspace).toEqual({ "editor.tabSize": 2, "terminal.shell": "/bin/zsh" });
    expect(s.effective["editor.tabSize"]).toBe(2);
    expect(s.effective["terminal.shell"]).toBe("");
    expect(s.ignoredWorkspaceSettings).toEqual(["terminal.shell"]);
    expect(toasts()).toEqual([
      "Ignored invalid workspace settings: window.zoomLevel",
      "Restricted Mode: ignored 1 setting terminal.shell from .zuvo/settings.json. Trust this folder to apply it.",
    ]);
    await settings.loadWorkspace("/w", trustLoader);
    expect(toasts()).toHaveLength(3); // the restricted notice is not repeated for the same file and keys
  });

  it("refuses a folder file over 1 MB with a warning and opens with the folder layer empty", async () => {
    const huge = `{"editor.tabSize": 2, "x": "${"a".repeat(1024 * 1024)}"}`;
    const { settings, trustLoader, toasts } = await setup(huge, "trusted");
    await settings.loadWorkspace("/w", trustLoader);
    const s = settings.settingsStore.get();
    expect(s.workspace).toEqual({});
    expect(s.workspaceSettingsPath).toBe("/w/.zuvo/settings.json");
    expect(toasts()).toEqual(["Could not read .zuvo/settings.json: the file is larger than 1 MB"]);
  });

  it("drops a folder's font list that would end a style rule, and keeps the user's", async () => {
    const { settings, trustLoader, toasts } = await setup('{ "terminal.fontFamily": "x; } body { display: none } .a {", "editor.fontFamily": "\'Fira Code\', monospace" }', "undecided");
    await settings.set("user", "terminal.fontFamily", "'Hack', monospace");
    await settings.loadWorkspace("/w", trustLoader);
    expect(settings.setting("terminal.fontFamily")).toBe("'Hack', monospace");
    expect(settings.setting("editor.fontFamily")).toBe("'Fira Code', monospace");
    expect(toasts()).toContain("Ignored invalid workspace settings: terminal.fontFamily");
    expect(await settings.set("workspace", "editor.fontFamily", "a;}")).toBe(false);
    expect(toasts()).toContain("Invalid value for editor.fontFamily");
  });

  it("saving a folder setting edits the file in place and keeps comments, unknown keys and invalid entries", async () => {
    const original = '{\n  // keep me\n  "ext.setting": [1, 2],\n  "window.zoomLevel": 6.5\n}\n';
    const { settings, trustLoader, files, FILE, toasts } = await setup(original, "undecided");
    await settings.loadWorkspace("/w", trustLoader);
    expect(await settings.set("workspace", "terminal.shell", "/bin/fish")).toBe(true);
    expect(files.get(FILE)).toBe('{\n  // keep me\n  "ext.setting": [1, 2],\n  "window.zoomLevel": 6.5,\n  "terminal.shell": "/bin/fish"\n}\n');
    expect(toasts()).toContain("Saved terminal.shell in .zuvo/settings.json; it applies once this folder is trusted (Restricted Mode).");
    expect(await settings.set("workspace", "editor.tabSize", 99)).toBe(false);
    expect(toasts()).toContain("Invalid value for editor.tabSize");
  });

  it("creates the file when missing and never overwrites one it cannot read", async () => {
    const { settings, trustLoader, files, FILE, toasts } = await setup(null, "trusted");
    await settings.loadWorkspace("/w", trustLoader);
    await settings.set("workspace", "editor.minimap", false);
    expect(JSON.parse(files.get(FILE)!)).toEqual({ "editor.minimap": false });
    files.set(FILE, '{"a": 1,, broken');
    expect(await settings.set("workspace", "editor.minimap", true)).toBe(false);
    expect(files.get(FILE)).toBe('{"a": 1,, broken');
    expect(toasts().at(-1)).toMatch(/^Could not save editor\.minimap: /);
  });

  it("removing a user setting sends null and the default comes back", async () => {
    const { settings, calls } = await setup(null, "trusted");
    await settings.set("user", "editor.fontSize", 20);
    expect(settings.setting("editor.fontSize")).toBe(20);
    await settings.set("user", "editor.fontSize", undefined);
    expect(calls.at(-1)).toEqual(["settings_set_user", { key: "editor.fontSize", value: null }]);
    expect(settings.setting("editor.fontSize")).toBe(14);
  });
});

describe("language blocks", () => {
  const USER = { "editor.tabSize": 2, "editor.fontSize": 16, "[python]": { "editor.tabSize": 8, "editor.wordWrap": "on" }, "[markdown]": { "editor.fontSize": 20 } };
  const FOLDER = '{\n  // folder\n  "editor.tabSize": 3,\n  "[python]": { "editor.wordWrap": "off" },\n  "[go]": { "terminal.shell": "/bin/zsh", "editor.tabSize": 6 }\n}\n';

  const loaded = (trust: "trusted" | "undecided") => setup(FOLDER, trust);

  it("resolve default < user < workspace, each language's block over every plain key", async () => {
    const { settings, trustLoader, calls } = await loaded("trusted");
    calls.length = 0;
    vi.spyOn((await import("../../src/ipc/api")).api.core, "settingsGetUser").mockResolvedValue(USER);
    await settings.loadUser();
    await settings.loadWorkspace("/w", trustLoader);
    const of = (language: string | null, key: string) => settings.effectiveFor(language)[key];
    const cases: [string | null, string, unknown][] = [
      [null, "editor.tabSize", 3], // workspace over user
      [null, "editor.fontSize", 16], // user over default
      [null, "editor.wordWrap", "off"], // default
      ["python", "editor.tabSize", 8], // the user's python block over the workspace's plain key
      ["python", "editor.wordWrap", "off"], // the workspace's python block over the user's
      ["markdown", "editor.fontSize", 20],
      ["markdown", "editor.tabSize", 3],
      ["go", "editor.tabSize", 6],
      ["go", "terminal.shell", "/bin/zsh"],
      ["rust", "editor.tabSize", 3],
    ];
    for (const [language, key, expected] of cases) expect(of(language, key), `${language} ${key}`).toBe(expected);
    expect(settings.setting("editor.tabSize")).toBe(3);
  });

  it("leave a restricted folder's program settings out of its language blocks", async () => {
    const { settings, trustLoader } = await loaded("undecided");
    await settings.loadWorkspace("/w", trustLoader);
    expect(settings.effectiveFor("go")["terminal.shell"]).toBe("");
    expect(settings.effectiveFor("go")["editor.tabSize"]).toBe(6);
  });
});

describe("overlapping folder settings loads", () => {
  it("let only the latest land, whatever order the answers come in", async () => {
    vi.resetModules();
    const { installFakeBridge } = await import("../fixtures/fakeBridge");
    installFakeBridge(async (command, args) => {
      if (command === "workspace_trust_get") return { roots: ["/b"], state: "trusted" };
      if (command !== "fs_read_text") return null;
      const path = String(args.path);
      // The first folder's file answers last, and it holds an entry that would warn.
      if (path.startsWith("/a/")) await new Promise((resolve) => setTimeout(resolve, 40));
      const content = path.startsWith("/a/") ? '{"editor.tabSize": 8, "editor.fontSize": 99}' : '{"editor.tabSize": 3}';
      return { content, encoding: "utf8", eol: "lf", size: content.length, mtimeMs: 1 };
    });
    const settings = await import("../../src/settings/useSettings");
    const { trustLoader } = await import("../../src/workspace/trust");
    const { uiStore } = await import("../../src/ui/useUi");
    await Promise.all([settings.loadWorkspace("/a", trustLoader), settings.loadWorkspace("/b", trustLoader)]);
    const s = settings.settingsStore.get();
    expect([s.workspaceSettingsPath, s.effective["editor.tabSize"], s.workspaceTrusted]).toEqual(["/b/.zuvo/settings.json", 3, true]);
    expect(uiStore.get().toasts).toEqual([]);

    await Promise.all([settings.loadWorkspace("/a", trustLoader), settings.loadWorkspace(null, trustLoader)]);
    expect([settings.settingsStore.get().workspaceSettingsPath, settings.setting("editor.tabSize")]).toEqual([null, 4]);
  });
});
