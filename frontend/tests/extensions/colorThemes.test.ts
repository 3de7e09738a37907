import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { applyThemeSettings, pickColorTheme } from "../../src/extensions/colorThemes";
import { refresh, resetVsix } from "../../src/services/extensions/vsixStore";
import type { InstalledExtension } from "../../src/ipc/types";
import { extensionsStore } from "../../src/settings/prefs";
import { settingsStore } from "../../src/settings/useSettings";
import { extensionThemeStore } from "../../src/theme/extensionTheme";
import { uiStore } from "../../src/ui/useUi";

const themed = (id: string, themes: object[]): InstalledExtension => ({
  id, version: "1.0.0", displayName: `Themes of ${id}`, description: "", publisher: "p", dir: `/ext/${id}`, installedMs: 1, icon: null,
  manifest: { contributes: { themes } },
});

const EXTENSIONS = [
  themed("owl.night", [{ id: "night", label: "Night Owl", uiTheme: "vs-dark", path: "./themes/night.json" }, { label: "Day Owl", uiTheme: "vs", path: "./themes/day.json" }]),
  themed("broken.theme", [{ id: "broken", label: "Broken", uiTheme: "hc-black", path: "./missing.json" }]),
];

function useSettings(values: Record<string, string>): void {
  settingsStore.update({ effective: { ...settingsStore.get().effective, ...values } });
}

const toasts = () => uiStore.get().toasts.map((t) => t.message);
const pickItems = () => uiStore.get().palette?.pick?.items.map((i) => [i.id, i.label, i.detail, i.current ?? false]);
const choose = (id: string) => {
  const p = uiStore.get().palette!.pick!;
  p.resolve(p.items.find((i) => i.id === id)!);
};

describe("extension colour themes", () => {
  let bridge: ReturnType<typeof installFakeBridge>;
  beforeEach(async () => {
    resetVsix();
    uiStore.update({ toasts: [], palette: null });
    extensionsStore.set({ disabled: [], loaded: true });
    bridge = installFakeBridge((command, args) => {
      if (command === "ext_installed") return EXTENSIONS;
      if (command === "ext_vscode_installed") return [];
      if (command === "ext_read_text") {
        if (args.path === "themes/night.json") return JSON.stringify({ type: "dark", colors: { "editor.background": "#011627", "sideBar.background": "#011628" } });
        throw failure("not_found", "no such file in the extension");
      }
      return null;
    });
    await refresh();
  });
  afterEach(() => {
    useSettings({ "workbench.theme": "zuvo-dark", "workbench.colorTheme": "" });
    vi.unstubAllGlobals();
  });

  it("applies the named theme with the attribute its kind gives, and goes back to the built-in one", async () => {
    useSettings({ "workbench.theme": "zuvo-light", "workbench.colorTheme": "owl.night/night" });
    await applyThemeSettings();
    expect(document.documentElement.getAttribute("data-theme")).toBe("zuvo-dark");
    expect(extensionThemeStore.get().active?.choice.key).toBe("owl.night/night");
    useSettings({ "workbench.colorTheme": "" });
    await applyThemeSettings();
    expect(document.documentElement.getAttribute("data-theme")).toBe("zuvo-light");
    expect(extensionThemeStore.get().active).toBeNull();
  });

  it("falls back to the built-in theme for a disabled extension's theme and a theme that fails to load, reporting the failure once", async () => {
    useSettings({ "workbench.theme": "zuvo-contrast", "workbench.colorTheme": "broken.theme/broken" });
    await applyThemeSettings();
    await applyThemeSettings();
    expect(toasts()).toEqual(["Color theme Broken: no such file in the extension"]);
    expect(document.documentElement.getAttribute("data-theme")).toBe("zuvo-contrast");
    expect(extensionThemeStore.get().active).toBeNull();

    extensionsStore.set({ disabled: ["ext:owl.night"], loaded: true });
    useSettings({ "workbench.colorTheme": "owl.night/night" });
    await applyThemeSettings();
    expect(extensionThemeStore.get().active).toBeNull();
    expect(bridge.argsOf("ext_read_text").filter((a) => a.id === "owl.night")).toEqual([]);
  });

  it("offers the built-in themes, then the enabled extensions' themes, and sets both settings", async () => {
    useSettings({ "workbench.theme": "zuvo-dark", "workbench.colorTheme": "" });
    const picking = pickColorTheme();
    expect(uiStore.get().palette?.pick?.title).toBe("Select Color Theme");
    expect(pickItems()).toEqual([
      ["builtin:zuvo-dark", "ZUVO Dark", "ZUVOFORGE", true],
      ["builtin:zuvo-light", "ZUVO Light", "ZUVOFORGE", false],
      ["builtin:zuvo-contrast", "ZUVO High Contrast", "ZUVOFORGE", false],
      ["owl.night/night", "Night Owl", "Themes of owl.night", false],
      ["owl.night/Day Owl", "Day Owl", "Themes of owl.night", false],
      ["broken.theme/broken", "Broken", "Themes of broken.theme", false],
    ]);
    choose("owl.night/Day Owl");
    await picking;
    expect(bridge.argsOf("settings_set_user")).toEqual([
      { key: "workbench.theme", value: "zuvo-light" },
      { key: "workbench.colorTheme", value: "owl.night/Day Owl" },
    ]);
  });

  it("lists one extension's themes when asked for it", async () => {
    const picking = pickColorTheme("OWL.night");
    expect(uiStore.get().palette?.pick?.title).toBe("Color themes of Themes of owl.night");
    expect(pickItems()?.map((i) => i[0])).toEqual(["owl.night/night", "owl.night/Day Owl"]);
    uiStore.get().palette!.pick!.resolve(null);
    await picking;
    expect(bridge.argsOf("settings_set_user")).toEqual([]);
  });
});
