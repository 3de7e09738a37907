import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PluginRecord, SkillRecord } from "../../src/ipc/types";
import { enabledPluginViews, enabledSkills, pluginsStore, refreshPlugins } from "../../src/plugins/pluginStore";
import { extensionsStore } from "../../src/settings/prefs";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { manifest, plugin, skill } from "./fixtures";

const withIcons = (id: string): PluginRecord => {
  const m = manifest(id, [], { views: [{ id: "v", title: "View", icon: "view.png", items: [], description: null }] });
  return plugin({ ...m, icon: "icon.png" });
};

describe("the plugins store", () => {
  let plugins: PluginRecord[];
  let skills: SkillRecord[];
  let failLists: boolean;
  let bridge: FakeBridge;
  beforeEach(() => {
    pluginsStore.set({ plugins: [], skills: [], images: {}, loaded: false, error: null });
    plugins = [withIcons("a"), plugin(null, "broken")];
    skills = [skill("mine"), skill("from-a", { source: "plugin", pluginId: "a" })];
    failLists = false;
    bridge = installFakeBridge((command, args) => {
      if (command === "prefs_get") return ["plugin:a"];
      if (command === "plugins_list") {
        if (failLists) throw failure("io", "disk gone");
        return plugins;
      }
      if (command === "skills_list") return skills;
      if (command === "plugin_image") {
        if (args.path === "view.png") throw failure("not_found", "view.png in plugin a");
        return `data:image/png;base64,${String(args.id)}`;
      }
      return null;
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("reads the disabled list before the lists, and each icon once; an unreadable image is stored empty", async () => {
    await refreshPlugins();
    const order = bridge.calls.map(([c]) => c);
    expect(order.indexOf("prefs_get")).toBeLessThan(order.indexOf("plugins_list"));
    const state = pluginsStore.get();
    expect(state.loaded).toBe(true);
    expect(state.plugins.map((p) => p.id)).toEqual(["a", "broken"]);
    expect(state.images).toEqual({ "a/icon.png": "data:image/png;base64,a", "a/view.png": "" });
    expect(extensionsStore.get().disabled).toEqual(["plugin:a"]);

    await refreshPlugins();
    expect(bridge.argsOf("plugin_image")).toHaveLength(2);
  });

  it("keeps the last lists and stores the error when listing fails", async () => {
    await refreshPlugins();
    failLists = true;
    await refreshPlugins();
    expect(pluginsStore.get().error).toBe("disk gone");
    expect(pluginsStore.get().plugins.map((p) => p.id)).toEqual(["a", "broken"]);
  });

  it("leaves out the views and skills of disabled plugins and of plugins without a manifest", async () => {
    await refreshPlugins();
    expect(enabledSkills().map((s) => s.name)).toEqual(["mine"]);
    expect(enabledPluginViews()).toEqual([]);
    const views = enabledPluginViews(pluginsStore.get(), []);
    expect(views.map((v) => [v.key, v.image])).toEqual([["plugin:a/v", null]]);
    expect(enabledSkills(pluginsStore.get(), []).map((s) => s.name)).toEqual(["mine", "from-a"]);
  });
});
