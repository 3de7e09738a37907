import { describe, expect, it } from "vitest";
import { controlKind, declaredSettingKeys, extensionSettingsGroups, filterGroups, plainDescription, settingTitle } from "../../src/settings/extensionSettings";

const python = {
  id: "ms-python.python",
  displayName: "Python",
  manifest: {
    contributes: {
      configuration: [
        {
          title: "Python Tools",
          properties: {
            "python.analysis.typeCheckingMode": { type: "string", enum: ["off", "basic"], markdownDescription: "See `#python.analysis.mode#` and [the docs](https://x) for **strict** _checks_ in `pyright`.", order: 2 },
            "python.venvPath": { type: "string", description: "Where venvs live." },
            "python.old": { type: "boolean", deprecationMessage: "gone" },
            "python.a": { type: "number", order: 1 },
          },
        },
        { properties: { "python.b": { type: "boolean" }, "python.older": { markdownDeprecationMessage: "gone" } } },
      ],
    },
  },
};
const acme = { id: "acme.tools", displayName: "Acme", manifest: { contributes: { configuration: { properties: { "acme.level": { default: 3 } } } } } };
const bare = { id: "x.none", displayName: "None", manifest: { contributes: {} } };

describe("extension settings", () => {
  it.each([
    ["python.analysis.typeCheckingMode", "Analysis: Type Checking Mode"],
    ["editor.fontSize", "Font Size"],
    ["trace", "trace"],
    ["a.bB.cC.dD", "B B › C C: D D"],
  ])("titles %s as %s", (key, title) => expect(settingTitle(key)).toBe(title));

  it("groups per extension by the first block's title, sorted by order then key, without deprecated ones", () => {
    const groups = extensionSettingsGroups([python, acme, bare]);
    expect(groups.map((g) => [g.extId, g.title])).toEqual([["acme.tools", "Acme"], ["ms-python.python", "Python Tools"]]);
    expect(groups[1].settings.map((s) => s.key)).toEqual(["python.a", "python.analysis.typeCheckingMode", "python.b", "python.venvPath"]);
    expect(groups[1].settings[1].description).toBe("See python.analysis.mode and the docs for strict checks in pyright.");
    expect(groups[1].settings[3].description).toBe("Where venvs live.");
    // Deprecated keys are still declared: a folder that sets one is not told it is invalid.
    expect([...declaredSettingKeys([python.manifest, acme.manifest, null])].sort()).toEqual(
      ["acme.level", "python.a", "python.analysis.typeCheckingMode", "python.b", "python.old", "python.older", "python.venvPath"],
    );
  });

  it("filters by @ext:<id> in any case and by text in the key, title, description or group title", () => {
    const groups = extensionSettingsGroups([python, acme]);
    const keys = (search: string) => filterGroups(groups, search).flatMap((g) => g.settings.map((s) => s.key));
    expect(keys("@ext:ACME.tools")).toEqual(["acme.level"]);
    expect(keys("@ext:ms-python.python venvs")).toEqual(["python.venvPath"]);
    expect(keys("type checking")).toEqual(["python.analysis.typeCheckingMode"]);
    expect(keys("python tools")).toHaveLength(4);
    expect(keys("@ext:nobody")).toEqual([]);
  });

  it.each<[Record<string, unknown>, string]>([
    [{ type: ["string", "null"] }, "string"],
    [{ enum: ["a", "b"] }, "enum"],
    [{ type: "boolean" }, "boolean"],
    [{ type: "integer" }, "integer"],
    [{ default: 3 }, "number"],
    [{ type: "object" }, "json"],
    [{ default: ["x"] }, "json"],
  ])("edits %j with a %s control", (schema, kind) => expect(controlKind(schema)).toBe(kind));

  it("leaves other text of a description alone", () => expect(plainDescription("a_b c*d")).toBe("a_b c*d"));
});
