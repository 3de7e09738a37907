import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { commands } from "../../src/commands/registry";
import { PluginSideView } from "../../src/plugins/PluginViews";
import { pluginsStore } from "../../src/plugins/pluginStore";
import { extensionsStore } from "../../src/settings/prefs";
import { uiStore } from "../../src/ui/useUi";
import { manifest, plugin } from "./fixtures";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const withView = plugin(
  manifest("p", [], {
    views: [{ id: "v", title: "Tasks", icon: null, description: "Things to run", items: [{ label: "Build", description: "make", command: "p.build" }, { label: "Gone", description: null, command: "p.gone" }] }],
  }),
);

describe("a plugin view in the side bar", () => {
  afterEach(() => commands.unregister(["p.build"]));

  it("runs its items' commands and disables those that are not registered; a disabled plugin's view is gone", () => {
    const ran: string[] = [];
    commands.register([{ id: "p.build", title: "Build", run: () => void ran.push("build") }]);
    pluginsStore.set({ plugins: [withView], skills: [], images: {}, loaded: true, error: null });
    extensionsStore.set({ disabled: [], loaded: true });
    uiStore.update({ sidebarView: "plugin:p/v" });
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<PluginSideView />));
    expect(host.querySelector("h3")?.textContent).toBe("Tasks");
    const [build, gone] = [...host.querySelectorAll("button")];
    expect([build.disabled, gone.disabled, gone.title]).toEqual([false, true, "p.gone is not available"]);
    act(() => build.click());
    expect(ran).toEqual(["build"]);

    act(() => extensionsStore.set({ disabled: ["plugin:p"], loaded: true }));
    expect(host.textContent).toBe("The plugin of this view is not installed or is disabled.");
    act(() => root.unmount());
  });
});
