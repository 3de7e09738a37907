import { afterEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { installedAddOn } from "../../src/extensions/addOn";
import { hasNlsLabels, localize, localizeManifest } from "../../src/services/extensions/nls";
import { refresh, resetVsix, vsixStore } from "../../src/services/extensions/vsixStore";
import type { InstalledExtension } from "../../src/ipc/types";

const BUNDLE = { "ext.name": "Fixture Tools", "ext.desc": { message: "Tools for fixtures", comment: ["for translators"] }, "cmd.run": "Run Fixture", odd: 3 };

describe("labels from package.nls.json", () => {
  it.each([
    ["%ext.name%", "Fixture Tools"],
    ["%ext.desc%", "Tools for fixtures"],
    ["%missing%", "%missing%"],
    ["%odd%", "%odd%"],
    ["%toString%", "%toString%"],
    ["plain text", "plain text"],
    ["50% off %ext.name%", "50% off %ext.name%"],
    ["%ext name%", "%ext name%"],
  ])("%s reads %s", (text, label) => {
    expect(localize(text, BUNDLE)).toBe(label);
  });

  it("replaces labels at any depth and knows when a manifest has any", () => {
    const manifest = { displayName: "%ext.name%", contributes: { commands: [{ command: "fx.run", title: "%cmd.run%" }], configuration: { title: "%ext.name%", properties: {} } }, version: "1.0.0" };
    expect(localizeManifest(manifest, BUNDLE)).toEqual({
      displayName: "Fixture Tools", contributes: { commands: [{ command: "fx.run", title: "Run Fixture" }], configuration: { title: "Fixture Tools", properties: {} } }, version: "1.0.0",
    });
    expect([hasNlsLabels(manifest), hasNlsLabels({ displayName: "Plain", n: [1, null] })]).toEqual([true, false]);
  });
});

describe("installed extensions in their own words", () => {
  const record = (id: string, manifest: object): InstalledExtension => ({
    id, version: "1.0.0", displayName: id.split(".")[1], description: "%ext.desc%", publisher: "pub", dir: `/ext/${id}`, installedMs: 5, icon: null, manifest,
  });
  afterEach(() => {
    resetVsix();
    vi.unstubAllGlobals();
  });

  it("reads each bundle once, labels the view's rows and the manifest, and keeps the texts of an extension without one", async () => {
    const labelled = record("pub.tools", { displayName: "%ext.name%", description: "%ext.desc%", contributes: { commands: [{ command: "fx.run", title: "%cmd.run%" }] } });
    const bare = record("pub.bare", { displayName: "%ext.name%" });
    const plain = { ...record("pub.plain", { displayName: "Plain" }), description: "Plain words" };
    const bridge = installFakeBridge((command, args) => {
      if (command === "ext_installed") return [labelled, bare, plain];
      if (command === "ext_vscode_installed") return [];
      if (command === "ext_read_text" && args.id === "pub.tools" && args.path === "package.nls.json") return `// labels\n${JSON.stringify(BUNDLE)}`;
      if (command === "ext_read_text") throw failure("not_found", "no such file");
      return null;
    });
    await refresh();
    await refresh();
    expect(bridge.argsOf("ext_read_text")).toEqual([{ id: "pub.tools", path: "package.nls.json" }, { id: "pub.bare", path: "package.nls.json" }]);
    const [tools, bareOne, plainOne] = vsixStore.get().installed;
    expect([tools.displayName, tools.description]).toEqual(["Fixture Tools", "Tools for fixtures"]);
    expect(tools.manifest).toMatchObject({ contributes: { commands: [{ title: "Run Fixture" }] } });
    expect([installedAddOn(tools).name, installedAddOn(tools).description]).toEqual(["Fixture Tools", "Tools for fixtures"]);
    expect([bareOne.displayName, installedAddOn(bareOne).description]).toEqual(["bare", ""]);
    expect(plainOne).toEqual(plain);
  });
});
