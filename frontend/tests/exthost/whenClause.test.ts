// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { CommandRegistry } from "../../src/commands/registry";
import { clearContextKeys, setConfigLookup, setContextKey, whenHolds } from "../../src/exthost/contextKeys";
import { applyDeclaredCommands, declaredCommands } from "../../src/exthost/contributedCommands";
import { compileWhen } from "../../src/exthost/whenClause";

// "when" clauses, context keys, and declared commands in the registry.

const context: Record<string, unknown> = {
  editorLangId: "typescript", item: "y", count: 3, on: true, off: false, name: "a b", list: ["x", "y"], map: { k: 1 }, resourceExtname: ".ts",
};
const read = (key: string) => context[key];

describe("compileWhen", () => {
  it.each<[string | undefined, boolean]>([
    [undefined, true], ["", true], ["true", true], ["false", false],
    ["on", true], ["off", false], ["missing", false], ["!missing", true], ["!on", false],
    ["editorLangId == typescript", true], ["editorLangId === 'typescript'", true], ["editorLangId != typescript", false], ["editorLangId !== python", true],
    ["count == 3", true], ["count > 2 && count <= 3", true], ["count < 3", false], ["count >= 4", false],
    ["on && off", false], ["on || off", true], ["off || missing || on", true], ["!(on && off)", true], ["(off || on) && editorLangId == typescript", true],
    ["on && off || on", true], ["off && on || off", false],
    ["resourceExtname =~ /\\.tsx?$/", true], ["editorLangId =~ /^TYPE/i", true], ["count =~ /3/", false],
    ["'x' in list", true], ["item in list", true], ["'x'", true], ["'z' in list", false], ["'k' in map", true], ["'z' not in list", true], ["'x' in missing", false],
    ["name == 'a b'", true],
    ["editorLangId ==", false], ["(on", false], ["on )", false], ["a =~ /(/", false], ["on &&", false], ["on 'x'", false],
  ])("%j → %s", (clause, expected) => {
    expect(compileWhen(clause)(read)).toBe(expected);
  });
});

describe("context keys", () => {
  afterEach(() => {
    clearContextKeys();
    setConfigLookup(() => undefined);
  });

  it("sets and removes keys, reads config. keys from the settings, and lets extra context win", () => {
    setContextKey("acme.ready", true);
    setConfigLookup((key) => (key === "acme.mode" ? "fast" : undefined));
    expect(whenHolds("acme.ready && config.acme.mode == fast")).toBe(true);
    expect(whenHolds("acme.ready", { "acme.ready": false })).toBe(false);
    setContextKey("acme.ready", null);
    expect(whenHolds("acme.ready")).toBe(false);
    setContextKey("acme.ready", 1);
    clearContextKeys();
    expect(whenHolds("acme.ready")).toBe(false);
  });
});

describe("declared commands", () => {
  const manifest = {
    contributes: {
      commands: [
        { command: "acme.run", title: "Run", category: "Acme", enablement: "acme.ready" },
        { command: "acme.secret", title: { value: "Secret" } },
        { command: "acme.lens", title: "Lens" },
        { command: "acme.untitled" },
      ],
      menus: { commandPalette: [{ command: "acme.secret", when: "false" }, { command: "acme.lens", when: "editorLangId == c" }] },
    },
  };
  afterEach(() => clearContextKeys());

  it("registers each titled command with its category, hides what the palette menu hides, and runs it through the runner", async () => {
    const ran: string[] = [];
    const list = declaredCommands([manifest, { contributes: { commands: { command: "acme.run", title: "Again" } } }], (id) => ran.push(id));
    expect(list.map((c) => [c.id, c.title, c.category, c.hidden])).toEqual([["acme.run", "Run", "Acme", false], ["acme.secret", "Secret", undefined, true], ["acme.lens", "Lens", undefined, false]]);
    const byId = Object.fromEntries(list.map((c) => [c.id, c]));
    expect(byId["acme.run"].when!()).toBe(false);
    setContextKey("acme.ready", true);
    expect(byId["acme.run"].when!()).toBe(true);
    expect(byId["acme.lens"].when!()).toBe(false);
    setContextKey("editorLangId", "c");
    expect(byId["acme.lens"].when!()).toBe(true);
    await byId["acme.run"].run();
    expect(ran).toEqual(["acme.run"]);
  });

  it("replaces the previous round's commands in the registry", () => {
    const registry = new CommandRegistry();
    const first = applyDeclaredCommands(registry, [], declaredCommands([manifest], () => null));
    const second = applyDeclaredCommands(registry, first, declaredCommands([{ contributes: { commands: [{ command: "other.one", title: "One" }] } }], () => null));
    expect(second).toEqual(["other.one"]);
    expect(registry.get("acme.run")).toBeUndefined();
    expect(registry.get("other.one")?.title).toBe("One");
  });
});
