// @vitest-environment node
import { describe, expect, it } from "vitest";
import { agentAddOn, buildAddOns, installedAddOn, THEME_ADD_ON, versionOf, type AddOn } from "../../src/extensions/addOn";
import { passes, parseSearch, withToken } from "../../src/extensions/filter";
import { downloadsText } from "../../src/extensions/format";
import type { InstalledExtension } from "../../src/ipc/types";
import type { AgentInfo } from "../../src/sessions/types";

const extension = (id: string, patch: Partial<InstalledExtension> = {}, categories: string[] = []): InstalledExtension => ({
  id, version: "1.0.0", displayName: id, description: "", publisher: id.split(".")[0], dir: `/x/${id}`, installedMs: 0, icon: null,
  manifest: { categories }, ...patch,
});

const agent = (id: string, path: string | null, version: string | null = null): AgentInfo =>
  ({ id, name: id, vendor: "Vendor", path, version, installHint: "npm i -g x" }) as AgentInfo;

const solarized = installedAddOn(extension("ryan.solarized", { displayName: "Solarized Light" }, ["Themes"]));
const solarTools = installedAddOn(extension("acme.solar-tools", { displayName: "Solar Tools" }, ["Other"]));
const midnight = installedAddOn(extension("night.midnight", { displayName: "Midnight" }, ["Themes"]));
const claude = agentAddOn(agent("claude", "/usr/bin/claude", "2.1.3 (Claude Code)"));
const aider = agentAddOn(agent("aider", null));
const all: AddOn[] = [solarized, solarTools, midnight, claude, aider, THEME_ADD_ON];

const shown = (text: string, disabled: string[] = []) => all.filter((a) => passes(a, parseSearch(text), { disabled })).map((a) => a.id);

describe("filter tokens", () => {
  it.each([
    ["@installed @themes solar", ["ext:ryan.solarized"]],
    ["@themes", ["ext:ryan.solarized", "ext:night.midnight", "theme:zuvo"]],
    ["@installed", ["ext:ryan.solarized", "ext:acme.solar-tools", "ext:night.midnight", "agent:claude", "theme:zuvo"]],
    ["@agents", ["agent:claude", "agent:aider"]],
    ["@builtin", ["theme:zuvo"]],
    ["@extensions SOLAR", ["ext:ryan.solarized", "ext:acme.solar-tools"]],
    ["@languages", []],
    ["@running", []],
    ["@nonsense", []],
    ["solar tools", ["ext:acme.solar-tools"]],
    ["vendor", ["agent:claude", "agent:aider"]],
  ])("%s", (text, ids) => {
    expect(shown(text)).toEqual(ids);
  });

  it("tells enabled from disabled by the add-on id", () => {
    expect(shown("@disabled", ["ext:night.midnight"])).toEqual(["ext:night.midnight"]);
    expect(shown("@enabled @themes", ["ext:night.midnight"])).toEqual(["ext:ryan.solarized", "theme:zuvo"]);
  });

  it("makes the registry query of the words that are not tokens", () => {
    expect(parseSearch("  @installed  solar   light @Themes ")).toEqual({ tokens: ["@installed", "@themes"], words: ["solar", "light"], query: "solar light" });
  });

  it("puts a token in front of the search text once", () => {
    expect(withToken("", "@installed")).toBe("@installed ");
    expect(withToken("solar", "@themes")).toBe("@themes solar");
    expect(withToken("@themes solar", "@themes")).toBe("@themes solar");
  });
});

describe("add-on rows", () => {
  it("reads an agent's version from its version text and sorts by name regardless of case and accents", () => {
    expect(versionOf("2.1.3 (Claude Code)")).toBe("2.1.3");
    expect(versionOf("codex-cli 0.46.0-alpha.1")).toBe("0.46.0-alpha.1");
    expect(versionOf(" nightly ")).toBe("nightly");
    const names = buildAddOns([agent("zed", null)], [extension("a.b", { displayName: "Éclair" }), extension("c.d", { displayName: "apple" })]).map((a) => a.name);
    expect(names).toEqual(["apple", "Éclair", "zed", "ZUVO Themes"]);
  });

  it("drops an untranslated description and lower-cases the add-on id only", () => {
    const row = installedAddOn(extension("Pub.Name", { description: "%description%" }));
    expect(row).toMatchObject({ id: "ext:pub.name", extId: "Pub.Name", description: "" });
  });

  it("keeps an agent's install command only when a terminal may run it as typed", () => {
    expect(agentAddOn({ ...agent("x", null), installHint: "npm install -g x  (needs Node)" } as AgentInfo).installCommand).toBe("npm install -g x");
    expect(agentAddOn({ ...agent("x", null), installHint: "curl https://x | sh" } as AgentInfo).installCommand).toBeNull();
  });
});

describe("download counts", () => {
  it.each([
    [0, "0"], [999, "999"], [1000, "1K"], [1234, "1.2K"], [9999, "9.9K"], [12_345, "12K"], [999_999, "999K"],
    [1_000_000, "1M"], [1_234_567, "1.2M"], [12_345_678, "12M"],
  ])("%d reads %s", (count, text) => {
    expect(downloadsText(count)).toBe(text);
  });
});
