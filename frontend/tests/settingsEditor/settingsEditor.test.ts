import { beforeEach, describe, expect, it, vi } from "vitest";

const files = new Map<string, string>();
vi.mock("../../src/ipc/api", () => ({
  api: {
    workspace: {
      fsReadText: vi.fn(async ({ path }: { path: string }) => {
        if (!files.has(path)) throw { kind: "NotFound", message: "not found" };
        return { content: files.get(path), encoding: "utf8" };
      }),
      fsWriteText: vi.fn(async ({ path, content }: { path: string; content: string }) => {
        files.set(path, content);
        return {};
      }),
      fsCreateDir: vi.fn(async () => ({})),
    },
    core: { settingsSetUser: vi.fn(async () => null) },
  },
}));

const { set, settingsStore } = await import("../../src/settings/useSettings");
const { setJsoncMember } = await import("../../src/settings/jsoncEdit");
const { enumLabel, foundText, humanize, shownSettings, COMMONLY_USED, COMMONLY_USED_KEYS } = await import("../../src/settingsEditor/filter");
const { settingDef } = await import("../../src/settings/defs");
const { shortcutRows } = await import("../../src/settingsEditor/ShortcutsTab");

const PATH = "/w/.zuvo/settings.json";

describe("the settings page writes the folder file in place", () => {
  beforeEach(() => {
    files.clear();
    settingsStore.update({ workspaceSettingsPath: PATH, workspace: {} });
  });

  it("changes a value and keeps every comment", async () => {
    files.set(PATH, '{\n  // editor first\n  "editor.fontSize": 14, /* big */\n  // zoom\n  "window.zoomLevel": 1\n}\n');
    expect(await set("workspace", "editor.fontSize", 18)).toBe(true);
    expect(files.get(PATH)).toBe('{\n  // editor first\n  "editor.fontSize": 18, /* big */\n  // zoom\n  "window.zoomLevel": 1\n}\n');
    expect(await set("workspace", "window.zoomLevel", undefined)).toBe(true);
    expect(files.get(PATH)).toBe('{\n  // editor first\n  "editor.fontSize": 18 /* big */\n  // zoom\n}\n');
  });

  it("starts a missing file with the one member", async () => {
    expect(await set("workspace", "editor.wordWrap", "on")).toBe(true);
    expect(files.get(PATH)).toBe('{\n  "editor.wordWrap": "on"\n}\n');
  });

  it.each([
    ["removing the only member keeps the comments", '{\n  // keep me\n  "a": 1\n}\n', "a", undefined, '{\n  // keep me\n}\n'],
    ["removing the last member drops the comma before it", '{\n  "a": 1,\n  "b": 2\n}', "b", undefined, '{\n  "a": 1\n}'],
    ["nested values indent under their key", '{\n  "a": 1\n}', "b", { x: [1] }, '{\n  "a": 1,\n  "b": {\n    "x": [\n      1\n    ]\n  }\n}'],
    ["a missing key to remove changes nothing", '{ /* c */ }', "a", undefined, '{ /* c */ }'],
  ])("%s", (_name, text, key, value, expected) => {
    expect(setJsoncMember(text, key, value)).toBe(expected);
  });
});

describe("what the settings page shows", () => {
  it("searches keys, labels and value labels, and shows sections without a search", () => {
    expect(shownSettings("", COMMONLY_USED).map((d) => d.key)).toEqual(COMMONLY_USED_KEYS.filter((k) => settingDef(k)));
    expect(shownSettings("keep them running", "x").map((d) => d.key)).toEqual(["window.closeWhileRunning"]);
    expect(shownSettings("@ext:foo.bar", COMMONLY_USED)).toEqual([]);
    expect(shownSettings("", "Files").every((d) => d.section === "Files")).toBe(true);
    expect([foundText(0), foundText(1), foundText(3)]).toEqual(["No settings found", "1 setting found", "3 settings found"]);
  });

  it("labels enum values", () => {
    expect(humanize("keepRunning")).toBe("Keep running");
    expect(enumLabel(settingDef("voice.dictation.language")!, "auto")).toBe("Detect automatically");
    expect(enumLabel(settingDef("voice.dictation.language")!, "de")).toBe("German");
    expect(enumLabel(settingDef("workbench.theme")!, "zuvo-light")).toBe("ZUVO Light");
  });

  it("lists shortcuts by category then title, hidden ones only with a chord", () => {
    const run = () => undefined;
    const rows = shortcutRows([
      { id: "b", title: "Zoom", category: "View", run },
      { id: "a", title: "Save", category: "File", keybinding: "ctrl+s", run },
      { id: "h", title: "Hidden", hidden: true, run },
      { id: "k", title: "Close", hidden: true, keybinding: "ctrl+w", run },
    ], "", () => "");
    expect(rows.map((r) => r.id)).toEqual(["k", "a", "b"]);
    expect(shortcutRows(rows, "ctrl+s", (id) => (id === "a" ? "ctrl+s" : "")).map((r) => r.id)).toEqual(["a"]);
  });
});
