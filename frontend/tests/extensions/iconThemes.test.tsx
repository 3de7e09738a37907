import { act, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../fixtures/fakeBridge";
import { fontCharacter, iconIdFor, iconMaps } from "../../src/extensions/iconThemeLookup";
import { editorContributions } from "../../src/editor/contributions";
import { editorLanguages } from "../../src/editor/languageOfFile";
import { applyIconThemeSetting, pickIconTheme, watchLanguagesForIcons } from "../../src/extensions/iconThemes";
import { refresh, resetVsix } from "../../src/services/extensions/vsixStore";
import type { InstalledExtension } from "../../src/ipc/types";
import { extensionsStore } from "../../src/settings/prefs";
import { settingsStore } from "../../src/settings/useSettings";
import { themedFileIcon } from "../../src/ui/fileIcon";
import { uiStore } from "../../src/ui/useUi";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const THEME = {
  iconDefinitions: {
    file: { iconPath: "./icons/file.svg" }, ts: { iconPath: "./icons/ts.svg" }, testTs: { iconPath: "./icons/test-ts.svg" },
    folder: { iconPath: "./icons/folder.svg" }, folderOpen: { iconPath: "./icons/folder-open.svg" }, src: { iconPath: "./icons/src.svg" },
    srcOpen: { iconPath: "./icons/src-open.svg" }, fx: { iconPath: "./icons/fx.svg" }, readme: { fontCharacter: "\\e001", fontColor: "#ff0000" }, lightTs: { iconPath: "./icons/light-ts.svg" },
  },
  file: "file", folder: "folder", folderExpanded: "folderOpen",
  fileExtensions: { ts: "ts", "TEST.ts": "testTs" },
  fileNames: { "README.md": "readme" },
  folderNames: { SRC: "src" }, folderNamesExpanded: { src: "srcOpen" },
  languageIds: { typescript: "ts", fixlang: "fx", markdown: "fx" },
  fonts: [{ id: "icons font!", src: [{ path: "./font/icons.woff", format: "woff" }] }],
  light: { fileExtensions: { ts: "lightTs" } },
};

describe("icon theme lookup", () => {
  const maps = iconMaps(THEME);
  const light = iconMaps(THEME.light);
  it.each([
    ["a.test.ts", "file", false, "testTs"],
    ["b.ts", "file", false, "ts"],
    ["README.MD", "file", false, "readme"],
    ["notes.txt", "file", false, "file"],
    ["Makefile", "file", false, "file"],
    ["src", "folder", false, "src"],
    ["Src", "folder", true, "srcOpen"],
    ["lib", "folder", false, "folder"],
    ["lib", "folder", true, "folderOpen"],
  ] as const)("%s (%s, expanded %s) takes %s", (name, kind, expanded, id) => {
    expect(iconIdFor(maps, null, name, kind, expanded)).toBe(id);
  });

  it("asks the light maps first at every step and the editor's language before the default", () => {
    expect(iconIdFor(maps, light, "b.ts", "file", false)).toBe("lightTs");
    expect(iconIdFor(maps, light, "a.test.ts", "file", false)).toBe("testTs");
    expect(iconIdFor(maps, null, "x.mts", "file", false, () => "typescript")).toBe("ts");
  });

  it("reads an escaped font character as its code point", () => {
    expect(fontCharacter("\\e001")).toBe("\ue001");
    expect(fontCharacter("\\1F600")).toBe("😀");
    expect(fontCharacter("A")).toBe("A");
  });
});

const extension: InstalledExtension = {
  id: "icons.pack", version: "1.0.0", displayName: "Icon Pack", description: "", publisher: "icons", dir: "/ext/icons.pack", installedMs: 1, icon: null,
  manifest: { contributes: { iconThemes: [{ id: "pack", label: "Pack Icons", path: "./dist/theme.json" }, { id: "nopath" }] } },
};

describe("the file icon theme in use", () => {
  let bridge: ReturnType<typeof installFakeBridge>;
  let host: HTMLDivElement;
  const draw = (node: ReactNode) => {
    const root = createRoot(host);
    act(() => root.render(<>{node}</>));
    return root;
  };
  beforeEach(async () => {
    resetVsix();
    extensionsStore.set({ disabled: [], loaded: true });
    uiStore.update({ palette: null });
    bridge = installFakeBridge((command, args) => {
      if (command === "ext_installed") return [extension];
      if (command === "ext_vscode_installed") return [];
      if (command === "ext_read_text") return JSON.stringify(THEME);
      if (command === "ext_read_data_url") return `data:image/svg+xml;base64,${btoa(String(args.path))}`;
      return null;
    });
    await refresh();
    host = document.createElement("div");
  });
  afterEach(async () => {
    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.iconTheme": "" } });
    await applyIconThemeSetting();
    vi.unstubAllGlobals();
  });

  it("draws images resolved against the theme file once each, and fonts under a sanitised family", async () => {
    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.iconTheme": "icons.pack/pack" } });
    await applyIconThemeSetting();
    expect(bridge.argsOf("ext_read_text")).toEqual([{ id: "icons.pack", path: "dist/theme.json" }]);
    const placeholder = themedFileIcon("a.test.ts", "file", false, 16);
    draw(placeholder);
    expect(host.querySelector("img")).toBeNull();
    expect(host.querySelector("span")?.style.width).toBe("17px");
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    themedFileIcon("a.test.ts", "file", false, 16);
    draw(themedFileIcon("a.test.ts", "file", false, 16));
    expect(host.querySelector("img")?.getAttribute("src")).toBe(`data:image/svg+xml;base64,${btoa("dist/icons/test-ts.svg")}`);
    expect(bridge.argsOf("ext_read_data_url").map((a) => a.path)).toEqual(["dist/icons/test-ts.svg"]);

    draw(themedFileIcon("README.md", "file", false, 16));
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(host.querySelector("span")?.style.fontFamily).toBe("zv-icon-font-iconsfont");
    expect(document.getElementById("zv-icon-fonts")?.textContent).toContain('font-family: "zv-icon-font-iconsfont"');

    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.iconTheme": "" } });
    await applyIconThemeSetting();
    expect(themedFileIcon("a.test.ts", "file", false, 16)).toBeNull();
    expect(document.getElementById("zv-icon-fonts")).toBeNull();
  });

  it("maps a file by the editor's language after its name and extensions, and follows the languages as they change", async () => {
    const stop = watchLanguagesForIcons();
    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.iconTheme": "icons.pack/pack" } });
    await applyIconThemeSetting();
    // The first draw asks for the image; the next one shows it.
    const iconPath = async (name: string) => {
      themedFileIcon(name, "file", false, 16);
      await act(async () => new Promise((r) => setTimeout(r, 0)));
      const box = document.createElement("div");
      act(() => createRoot(box).render(<>{themedFileIcon(name, "file", false, 16)}</>));
      return atob(box.querySelector("img")?.getAttribute("src")?.split(",")[1] ?? "");
    };
    try {
      expect(await iconPath("main.fx")).toBe("dist/icons/file.svg");
      editorContributions.update({ languages: [{ id: "fixlang", extensions: [".fx"] }, { id: "markdown", extensions: [".md"] }] });
      expect(await iconPath("main.fx")).toBe("dist/icons/fx.svg");
      // fileNames and fileExtensions come first.
      expect(await iconPath("b.ts")).toBe("dist/icons/ts.svg");
      expect(await iconPath("README.md")).toBe("");
      // Once the editor has loaded, its own list decides.
      editorLanguages.set({ list: [{ id: "typescript", extensions: [".mts"] }] });
      expect([await iconPath("x.mts"), await iconPath("main.fx")]).toEqual(["dist/icons/ts.svg", "dist/icons/file.svg"]);
    } finally {
      stop();
      editorLanguages.set({ list: null });
      editorContributions.set({ languages: [], grammars: [], snippets: [] });
    }
  });

  it("uses the built-in icons for a disabled extension's theme, and offers only themes with a path and an id", async () => {
    extensionsStore.set({ disabled: ["ext:icons.pack"], loaded: true });
    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.iconTheme": "icons.pack/pack" } });
    await applyIconThemeSetting();
    expect(themedFileIcon("a.ts", "file", false, 16)).toBeNull();
    extensionsStore.set({ disabled: [], loaded: true });
    const picking = pickIconTheme();
    expect(uiStore.get().palette?.pick?.items.map((i) => [i.id, i.label, i.current ?? false])).toEqual([["", "ZUVOFORGE icons", false], ["icons.pack/pack", "Pack Icons", true]]);
    uiStore.get().palette!.pick!.resolve(uiStore.get().palette!.pick!.items[0]);
    await picking;
    expect(bridge.argsOf("settings_set_user")).toEqual([{ key: "workbench.iconTheme", value: "" }]);
  });
});
