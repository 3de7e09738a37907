import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { install, installMany, loadVscodeInfo, onFirstInstall, refresh, resetVsix, uninstall, vsixStore } from "../../src/services/extensions/vsixStore";
import type { InstalledExtension } from "../../src/ipc/types";
import { extensionsStore } from "../../src/settings/prefs";
import { uiStore } from "../../src/ui/useUi";

const installed = (id: string, version = "1.0.0"): InstalledExtension => ({
  id, version, displayName: id, description: "", publisher: "p", dir: `/ext/${id}`, installedMs: 1, icon: null, manifest: {},
});

const toasts = () => uiStore.get().toasts.map((t) => `${t.kind}: ${t.message}`);

/** A back end holding a list of installed extensions that ext_install and ext_uninstall change. */
function fakeBackEnd(options: { installFails?: string; installedIds?: string[]; vscodeFails?: boolean } = {}) {
  let list = (options.installedIds ?? []).map((id) => installed(id));
  return installFakeBridge((command, args) => {
    switch (command) {
      case "ext_installed": return list;
      case "ext_vscode_installed":
        if (options.vscodeFails) throw failure("io", "unreadable");
        return [["a.one", "1.0.0"], ["ms-python.vscode-pylance", "2.0.0"], ["b.two", "3.0.0"]];
      case "ext_install": {
        if (options.installFails) throw failure("network", options.installFails);
        const id = String(args.id);
        const ids = id === "p.withdeps" ? [id, "d.one", "d.two"] : [id];
        list = [...list.filter((e) => !ids.includes(e.id)), ...ids.map((i) => installed(i, "2.0.0"))];
        return ids;
      }
      case "ext_uninstall":
        list = list.filter((e) => e.id.toLowerCase() !== String(args.id).toLowerCase());
        return null;
      case "ext_info": return (args.ids as string[]).map((id) => (id === "ms-python.vscode-pylance" ? null : { id, version: "1.0.0" }));
      case "prefs_set": return null;
      default: return null;
    }
  });
}

describe("installing and uninstalling", () => {
  beforeEach(() => {
    resetVsix();
    uiStore.update({ toasts: [] });
    extensionsStore.set({ disabled: [], loaded: true });
  });
  afterEach(() => {
    onFirstInstall(null);
    vi.unstubAllGlobals();
  });

  it("installs with its dependencies named, offers the themes once, and clears the busy mark", async () => {
    fakeBackEnd();
    const offered: string[] = [];
    onFirstInstall((e) => offered.push(e.id));
    const done = install("p.withdeps");
    expect(vsixStore.get().busy).toEqual({ "p.withdeps": "installing" });
    expect(await install("p.withdeps")).toBe(false);
    expect(await done).toBe(true);
    expect(vsixStore.get().busy).toEqual({});
    expect(vsixStore.get().installed.map((e) => e.id)).toEqual(["p.withdeps", "d.one", "d.two"]);
    expect(toasts()).toEqual(["info: Installed p.withdeps and 2 extensions it needs."]);
    expect(offered).toEqual(["p.withdeps"]);
  });

  it("updates an installed one without offering its themes and drops it from the updates", async () => {
    const bridge = fakeBackEnd({ installedIds: ["a.theme"] });
    await refresh();
    vsixStore.update({ updates: [{ id: "a.theme", current: "1.0.0", latest: "2.0.0" }] });
    const offered: string[] = [];
    onFirstInstall((e) => offered.push(e.id));
    const updating = install("A.Theme");
    expect(vsixStore.get().busy).toEqual({ "a.theme": "updating" });
    expect(await updating).toBe(true);
    expect(bridge.argsOf("ext_install")).toEqual([{ id: "A.Theme", version: null }]);
    expect(vsixStore.get().updates).toEqual([]);
    expect(offered).toEqual([]);
    expect(toasts()).toEqual(["info: Updated A.Theme."]);
  });

  it("names the extension in a failure, keeps the list, and clears the busy mark", async () => {
    fakeBackEnd({ installFails: "the package's SHA-256 does not match the registry's", installedIds: ["x.y"] });
    await refresh();
    expect(await install("x.y")).toBe(false);
    expect(toasts()).toEqual(["error: x.y: the package's SHA-256 does not match the registry's"]);
    expect(vsixStore.get()).toMatchObject({ busy: {}, installed: [installed("x.y")] });
  });

  it("installs quietly and counts what went in", async () => {
    fakeBackEnd();
    expect(await installMany(["a.one", "b.two"])).toBe(2);
    expect(toasts()).toEqual([]);
  });

  it("removes the disabled entry of an uninstalled extension, so a reinstall starts enabled", async () => {
    const bridge = fakeBackEnd({ installedIds: ["a.theme", "b.other"] });
    extensionsStore.set({ disabled: ["ext:a.theme", "ext:b.other"], loaded: true });
    await refresh();
    expect(await uninstall("A.Theme")).toBe(true);
    expect(vsixStore.get().installed.map((e) => e.id)).toEqual(["b.other"]);
    expect(extensionsStore.get().disabled).toEqual(["ext:b.other"]);
    expect(bridge.argsOf("prefs_set")).toEqual([{ key: "extensions.disabled", value: ["ext:b.other"] }]);
  });

  it("keeps the previous list of a call that fails during a refresh", async () => {
    fakeBackEnd({ installedIds: ["a.one"] });
    await refresh();
    expect(vsixStore.get().vscode).toHaveLength(3);
    fakeBackEnd({ installedIds: [], vscodeFails: true });
    await refresh();
    expect(vsixStore.get()).toMatchObject({ installed: [], loaded: true });
    expect(vsixStore.get().vscode).toHaveLength(3);
  });

  it("looks each VS Code id up once, recording null for one the registry lacks", async () => {
    const bridge = fakeBackEnd();
    await refresh();
    await loadVscodeInfo();
    await loadVscodeInfo();
    expect(bridge.argsOf("ext_info")).toEqual([{ ids: ["a.one", "ms-python.vscode-pylance", "b.two"] }]);
    expect(vsixStore.get().vscodeInfo["ms-python.vscode-pylance"]).toBeNull();
    expect(vsixStore.get().vscodeInfo["b.two"]).toMatchObject({ id: "b.two" });
  });
});
