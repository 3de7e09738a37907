import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PluginRecord } from "../../src/ipc/types";
import { addSkillFromFolder, installPluginFromFolder, uninstallPlugin } from "../../src/plugins/pluginFlows";
import { resolveDialog } from "../../src/ui/dialogs";
import { uiStore } from "../../src/ui/useUi";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { manifest, plugin, skill } from "./fixtures";

const toasts = () => uiStore.get().toasts.map((t) => [t.kind, t.message]);
const flush = () => new Promise((r) => setTimeout(r, 0));

describe("plugin and skill flows", () => {
  let installed: PluginRecord;
  let refuse: string | null;
  let chosen: string | null;
  let bridge: FakeBridge;
  beforeEach(() => {
    uiStore.update({ toasts: [], dialog: null });
    installed = plugin(manifest("tools", [{ id: "tools.a", title: "A", action: { type: "notify", message: "m", level: null } }]));
    refuse = null;
    chosen = "/home/u/tools";
    bridge = installFakeBridge((command) => {
      if (command === "plugin:dialog|open") return chosen;
      if ((command === "plugin_install" || command === "skill_install") && refuse) throw failure("invalid_input", refuse);
      if (command === "plugin_install") return installed;
      if (command === "skill_install") return skill("lint");
      if (command === "plugins_list") return [installed];
      if (command === "skills_list") return [skill("t1", { source: "plugin", pluginId: "tools" }), skill("t2", { source: "plugin", pluginId: "tools" })];
      return null;
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("installs a plugin from the chosen folder and says what it contributes", async () => {
    await installPluginFromFolder();
    expect(bridge.argsOf("plugin:dialog|open")[0]).toMatchObject({ options: { title: "Install Plugin from Folder (the folder with zuvoforge-plugin.json)", directory: true } });
    expect(bridge.argsOf("plugin_install")).toEqual([{ path: "/home/u/tools" }]);
    expect(toasts()).toEqual([["success", "Installed tools plugin: 1 command, 2 skills."]]);
  });

  it.each([
    ["a plugin", installPluginFromFolder, "Could not install the plugin: zuvoforge-plugin.json: line 1, column 2: expected a string"],
    ["a skill", addSkillFromFolder, "Could not add the skill: zuvoforge-plugin.json: line 1, column 2: expected a string"],
  ])("reports a refused folder for %s and lists nothing again", async (_name, flow, message) => {
    refuse = "zuvoforge-plugin.json: line 1, column 2: expected a string";
    await flow();
    expect(toasts()).toEqual([["error", message]]);
    expect(bridge.argsOf("plugins_list")).toEqual([]);
  });

  it("does nothing when the folder dialog is cancelled", async () => {
    chosen = null;
    await installPluginFromFolder();
    expect(bridge.calls.map(([c]) => c)).toEqual(["plugin:dialog|open"]);
  });

  it("adds a skill and says how to use it", async () => {
    await addSkillFromFolder();
    expect(toasts()).toEqual([["success", "Added the skill lint. Use it from a composer's actions (Skills) or by typing /lint in a chat."]]);
  });

  it("uninstalls only once confirmed", async () => {
    let done = uninstallPlugin(installed);
    await flush();
    expect(uiStore.get().dialog).toMatchObject({ title: "Uninstall tools plugin?", message: "Its commands, views, panes and skills go away, and its folder is deleted:\n/data/plugins/tools" });
    resolveDialog("cancel");
    await done;
    expect(bridge.argsOf("plugin_uninstall")).toEqual([]);

    done = uninstallPlugin(installed);
    await flush();
    resolveDialog("ok");
    await done;
    expect(bridge.argsOf("plugin_uninstall")).toEqual([{ id: "tools" }]);
    expect(toasts()).toEqual([["success", "Uninstalled tools plugin."]]);
  });
});
