import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { PluginDetails } from "../../src/plugins/PluginDetails";
import { PluginsSection } from "../../src/plugins/PluginsSection";
import { SkillDetails } from "../../src/plugins/SkillDetails";
import { pluginsStore } from "../../src/plugins/pluginStore";
import { extensionsStore } from "../../src/settings/prefs";
import { manifest, plugin, skill } from "./fixtures";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const tools = plugin({
  ...manifest("tools", [{ id: "tools.hi", title: "Say Hi", action: { type: "notify", message: "Hi", level: null } }]),
  description: "Small tools",
  publisher: "Acme",
});

describe("plugin and skill pages", () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    pluginsStore.set({
      plugins: [tools, plugin(null, "broken")],
      skills: [skill("hi", { source: "plugin", pluginId: "tools", description: "Greets" }), skill("long", { truncated: true, files: 2, body: "# Steps\n\n<b>not html</b>" })],
      images: {},
      loaded: true,
      error: null,
    });
    extensionsStore.set({ disabled: [], loaded: true });
    host = document.createElement("div");
    root = createRoot(host);
  });
  afterEach(() => act(() => root.unmount()));

  const details = (id: string, Component: typeof PluginDetails) => act(() => root.render(<Component id="x" type="extension" params={{ id }} title="" />));

  it("shows a plugin's contributions and what each command does, and follows its enabled state", () => {
    details("plugin:tools", PluginDetails);
    const text = host.textContent ?? "";
    expect(text).toContain("v1.0.0 · Acme · Plugin · tools");
    expect(text).toContain("Commands (1)");
    expect([...host.querySelectorAll("tbody td")].map((td) => td.textContent)).toEqual(["tools plugin: Say Hitools.hi", "—", "Shows “Hi”"]);
    expect(text).toContain("Views (0)None.");
    expect(text).toContain("Skills (1)hi — Greets");
    expect(host.querySelector("button")?.textContent).toBe("Disable");
    act(() => extensionsStore.set({ disabled: ["plugin:tools"], loaded: true }));
    expect(host.querySelector("button")?.textContent).toBe("Enable");
  });

  it("explains a plugin it cannot use or cannot find", () => {
    details("plugin:broken", PluginDetails);
    expect(host.textContent).toContain("This plugin cannot be used: zuvoforge-plugin.json: unexpected end");
    expect(host.textContent).not.toContain("Commands (");
    details("plugin:gone", PluginDetails);
    expect(host.textContent).toBe("The plugin gone is not installed.");
  });

  it("renders a skill's body as markdown without HTML, and says when it goes by path", () => {
    details("skill:user::long", SkillDetails);
    expect(host.querySelector("b")).toBeNull();
    expect(host.textContent).toContain("<b>not html</b>");
    expect(host.textContent).toContain("Skill · Your skills · 2 other files");
    expect(host.textContent).toContain("It is long: the message points the agent to its SKILL.md instead.");
    details("skill:user::missing", SkillDetails);
    expect(host.textContent).toBe("This skill is no longer available.");
  });

  it("lists plugins in the section, filtered by the search, an unreadable one with its error", () => {
    act(() => root.render(<PluginsSection search="" />));
    const rows = () => [...host.querySelectorAll(".zv-plugin-row")].map((r) => r.textContent);
    expect(rows()).toEqual([
      "tools plugin 1.0.0Small toolsAcme · 1 command, 1 skillManage",
      "brokenCannot be used: zuvoforge-plugin.json: unexpected endUnknown publisher · no contributionsManage",
    ]);
    act(() => root.render(<PluginsSection search="ACME" />));
    expect(rows()).toHaveLength(1);
  });
});
