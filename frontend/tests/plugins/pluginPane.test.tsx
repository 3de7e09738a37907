import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import PluginPane from "../../src/plugins/PluginPane";
import { themeBlock, withThemeBlock } from "../../src/plugins/paneTheme";
import { pluginsStore } from "../../src/plugins/pluginStore";
import { extensionsStore } from "../../src/settings/prefs";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { manifest, plugin } from "./fixtures";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const BLOCK = "<style>B</style>";

describe("the theme block of a plugin page", () => {
  it.each([
    ["after the tag with the policy", '<html><head><meta http-equiv="Content-Security-Policy" content="default-src \'none\'"><title>t</title>', `<html><head><meta http-equiv="Content-Security-Policy" content="default-src 'none'">${BLOCK}<title>t</title>`],
    ["after the tag whatever the attribute's case and quotes", "<META HTTP-EQUIV=content-security-policy CONTENT=x><p>", `<META HTTP-EQUIV=content-security-policy CONTENT=x>${BLOCK}<p>`],
    ["first without a policy", "<header>h</header>", `${BLOCK}<header>h</header>`],
    ["first when the policy's tag never ends", '<meta http-equiv="Content-Security-Policy"', `${BLOCK}<meta http-equiv="Content-Security-Policy"`],
  ])("goes %s", (_name, page, expected) => {
    expect(withThemeBlock(page, BLOCK)).toBe(expected);
  });

  it("sets the thirteen colours, 'initial' for unset ones, and keeps tags out of the values", () => {
    const block = themeBlock({ colours: { bg: "#101010", fg: " #eee " }, colorScheme: "", fontFamily: 'Inter, "x</style><script>"' });
    expect(block).toContain("--zuvo-bg: #101010; --zuvo-fg: #eee; --zuvo-muted: initial;");
    expect(block.match(/--zuvo-[a-z0-9-]+:/g)).toHaveLength(13);
    expect(block).toContain("color-scheme: dark;");
    expect(block).toContain('font-family: Inter, "x/stylescript";');
    expect(block.match(/<\/style>/g)).toHaveLength(1);
  });
});

describe("the plugin pane", () => {
  let host: HTMLDivElement;
  let root: Root;
  let page: () => string;
  let fetched: number;
  beforeEach(() => {
    fetched = 0;
    page = () => '<head><meta http-equiv="Content-Security-Policy" content="x"></head><body>Hello</body>';
    installFakeBridge((command) => {
      if (command !== "plugin_pane_html") return null;
      fetched += 1;
      return page();
    });
    pluginsStore.set({ plugins: [plugin(manifest("p", [], { panes: [{ id: "main", title: "Main", html: "main.html" }] }))], skills: [], images: {}, loaded: true, error: null });
    extensionsStore.set({ disabled: [], loaded: true });
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    document.documentElement.removeAttribute("data-theme");
    vi.unstubAllGlobals();
  });

  const show = async (params: Record<string, unknown> = { plugin: "p", pane: "main" }) => {
    await act(async () => root.render(<PluginPane id="plugin-1" type="plugin" params={params} title="Main" />));
    for (let i = 0; i < 3; i++) await act(async () => new Promise((r) => setTimeout(r, 0)));
  };

  it("shows the page themed in a frame without scripts, and rethemes it when the theme changes", async () => {
    await show();
    const frame = host.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe("");
    expect(frame.title).toBe("p plugin: main");
    expect(frame.getAttribute("srcdoc")).toMatch(/^<head><meta http-equiv="Content-Security-Policy" content="x"><style>:root \{ --zuvo-bg:/);
    document.documentElement.style.setProperty("--zv-bg", "#123456");
    await act(async () => {
      document.documentElement.setAttribute("data-theme", "zuvo-light");
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(host.querySelector("iframe")!.getAttribute("srcdoc")).toContain("--zuvo-bg: #123456;");
    expect(fetched).toBe(1);
    document.documentElement.style.removeProperty("--zv-bg");
  });

  it("shows why there is no page: disabled, not installed, not loaded, or the fetch failed", async () => {
    extensionsStore.set({ disabled: ["plugin:p"], loaded: true });
    await show();
    expect(host.textContent).toBe("p plugin is disabled. Enable it in Extensions to show this page.");
    expect(fetched).toBe(0);

    await show({ plugin: "q", pane: "main" });
    expect(host.textContent).toBe("The plugin q is not installed.");

    act(() => pluginsStore.update({ loaded: false }));
    await show();
    expect(host.textContent).toBe("Loading…");

    page = () => {
      throw failure("not_found", "main.html in plugin p");
    };
    act(() => {
      extensionsStore.set({ disabled: [], loaded: true });
      pluginsStore.update({ loaded: true });
    });
    await show();
    expect(host.textContent).toBe("main.html in plugin p");
  });
});
