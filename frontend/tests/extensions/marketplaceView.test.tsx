import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../fixtures/fakeBridge";
import { installMarketplace } from "../../src/extensions/install";
import { SEARCH_DELAY_MS, searchRegistry } from "../../src/extensions/registrySearch";
import { resetVsix, vsixStore } from "../../src/services/extensions/vsixStore";
import type { InstalledExtension, RegistryItem } from "../../src/ipc/types";
import { sessionsStore } from "../../src/sessions/useSessions";
import { extensionsStore } from "../../src/settings/prefs";
import { ExtensionDetailsPane, ExtensionsView } from "../../src/views/extensions/ExtensionsView";
import type { PaneProps } from "../../src/dock/paneTypes";
import { settingsStore } from "../../src/settings/useSettings";
import { setExtensionsSearch } from "../../src/services/extensions/sections";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const record = (id: string): RegistryItem => ({
  id, namespace: id.split(".")[0], name: id.split(".")[1], version: "1.0.0", displayName: `Name of ${id}`, description: `About ${id}`,
  verified: true, deprecated: false, downloads: 1_234_567, rating: 4.25, reviewCount: 8, iconUrl: null,
});
const installed = (id: string): InstalledExtension => ({
  id, version: "2.0.0", displayName: `Name of ${id}`, description: "", publisher: id.split(".")[0], dir: `/ext/${id}`, installedMs: 1, icon: null, manifest: {},
});

const sectionTitles = (host: HTMLElement) => [...host.querySelectorAll(".zv-fold-title")].map((e) => e.textContent);
const rowIds = (host: HTMLElement, title: string) =>
  [...host.querySelectorAll(`[data-section="${title}"] [data-addon]`)].map((e) => e.getAttribute("data-addon"));

describe("the marketplace in the Extensions view", () => {
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    installMarketplace();
    resetVsix();
    sessionsStore.update({ agents: [], detecting: false });
    extensionsStore.set({ disabled: [], loaded: true });
    installFakeBridge((command, args) => {
      switch (command) {
        case "ext_installed": return [installed("sol.dark")];
        case "ext_vscode_installed": return [["sol.dark", "2.0.0"], ["new.one", "1.0.0"], ["github.copilot", "1.0.0"], ["gone.away", "0.1.0"]];
        case "ext_info": return (args.ids as string[]).map((id) => (id === "new.one" || id === "sol.dark" ? record(id) : null));
        case "ext_search": return { total: 3, offset: 0, items: [record("sol.dark"), record("sol.light"), record("sol.blue")] };
        case "lsp_servers": return [];
        default: return null;
      }
    });
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    setExtensionsSearch("");
    searchRegistry("");
    vi.unstubAllGlobals();
  });

  const settle = async (ms = 0) => {
    await act(async () => {
      await new Promise((r) => setTimeout(r, ms));
    });
  };

  it("without a search lists the installed, then VS Code's extensions not here with their notes", async () => {
    await act(async () => root.render(<ExtensionsView />));
    await settle();
    await settle();
    expect(vsixStore.get().installed).toHaveLength(1);
    expect(sectionTitles(host)).toEqual(["Installed", "From Your VS Code"]);
    expect(rowIds(host, "Installed")).toEqual(["ext:sol.dark", "theme:zuvo"]);
    expect(rowIds(host, "From Your VS Code")).toEqual(["ext:new.one", "ext:github.copilot", "ext:gone.away"]);
    const notes = [...host.querySelectorAll('[data-section="From Your VS Code"] .zv-ext-row-text')].map((e) => e.textContent);
    expect(notes).toEqual(["About new.one", "Microsoft licenses it for VS Code only; not on Open VSX", "Not on Open VSX"]);

    const rows = [...host.querySelectorAll<HTMLElement>(".zv-ext-row")];
    const press = (key: string) => act(() => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));
    rows[1].focus();
    press("ArrowDown");
    expect(document.activeElement).toBe(rows[2]);
    press("ArrowUp");
    press("ArrowUp");
    press("ArrowUp");
    expect(document.activeElement).toBe(rows[0]);
  });

  it("with a query shows the matching installed rows and the registry's others, with figures", async () => {
    await act(async () => root.render(<ExtensionsView />));
    await settle();
    act(() => setExtensionsSearch("sol"));
    expect(host.textContent).toContain("Searching Open VSX…");
    await settle(SEARCH_DELAY_MS + 50);
    await settle();
    expect(sectionTitles(host)).toEqual(["Installed", "Open VSX"]);
    expect(rowIds(host, "Installed")).toEqual(["ext:sol.dark"]);
    expect(rowIds(host, "Open VSX")).toEqual(["ext:sol.light", "ext:sol.blue"]);
    const figures = [...host.querySelectorAll('[data-section="Open VSX"] .zv-ext-figure')].map((e) => [e.textContent?.trim(), e.getAttribute("title")]);
    expect(figures.slice(0, 2)).toEqual([["1.2M", "1234567 downloads on Open VSX"], ["4.3", "Rated 4.3 out of 5 (8 reviews)"]]);
  });

  it("moves a searched extension from Open VSX to Installed once it is installed", async () => {
    await act(async () => root.render(<ExtensionsView />));
    await settle();
    act(() => setExtensionsSearch("blue"));
    await settle(SEARCH_DELAY_MS + 50);
    await settle();
    expect(sectionTitles(host)).toEqual(["Open VSX"]);
    expect(rowIds(host, "Open VSX")).toEqual(["ext:sol.light", "ext:sol.blue"]);
    act(() => vsixStore.set((v) => ({ ...v, installed: [...v.installed, installed("sol.blue")] })));
    expect(sectionTitles(host)).toEqual(["Installed", "Open VSX"]);
    expect(rowIds(host, "Installed")).toEqual(["ext:sol.blue"]);
    expect(rowIds(host, "Open VSX")).toEqual(["ext:sol.light"]);
  });

  it("shows the built-in themes' details with the current one marked, and an unknown tool's id", async () => {
    settingsStore.update({ effective: { ...settingsStore.get().effective, "workbench.theme": "zuvo-light", "workbench.colorTheme": "" } });
    const pane = (id: string) => ({ params: { id } }) as unknown as PaneProps;
    await act(async () => root.render(<ExtensionDetailsPane {...pane("theme:zuvo")} />));
    const items = [...host.querySelectorAll(".zv-ext-deps li")].map((li) => li.textContent);
    expect(items).toEqual(["ZUVO Dark Set Color Theme", "ZUVO Light Current", "ZUVO High Contrast Set Color Theme"]);
    await act(async () => root.render(<ExtensionDetailsPane {...pane("agent:nobody")} />));
    expect(host.textContent).toBe("ZUVOFORGE has no extension “agent:nobody”.");
  });
});
