// @vitest-environment node
import { describe, expect, it } from "vitest";
import { parseJsonc } from "../../src/base/jsonc";
import { newLaunchJson, withConfiguration } from "../../src/debug/launchFileEdits";
import { parseLaunchJson } from "../../src/debug/launchJson";

describe("writing launch.json", () => {
  it("creates a tab-indented file with three comment lines after the opening brace", () => {
    const text = newLaunchJson([{ name: "Python: file", type: "python", request: "launch" }]);
    const lines = text.split("\n");
    expect(lines[0]).toBe("{");
    expect(lines.slice(1, 4).every((l) => l.startsWith("\t// "))).toBe(true);
    expect(lines[4]).toBe('\t"version": "0.2.0",');
    expect(text.endsWith("}\n")).toBe(true);
    expect(parseLaunchJson(text)).toEqual({ configurations: [{ name: "Python: file", type: "python", request: "launch" }], compounds: [], inputs: [], problems: [] });
  });

  it("appends a configuration and keeps the comments around it", () => {
    const before = `{\n  // mine\n  "version": "0.2.0",\n  "configurations": [{ "name": "A", "type": "x" }],\n  // compounds follow\n  "compounds": []\n}\n`;
    const after = withConfiguration(before, { name: "B", type: "y" });
    expect(after).toContain("// mine");
    expect(after).toContain("// compounds follow");
    expect((parseJsonc(after) as { configurations: unknown[] }).configurations).toEqual([{ name: "A", type: "x" }, { name: "B", type: "y" }]);
  });

  it.each([["not JSON", "{ oops"], ["not an object", "[]"]])("refuses a file that is %s rather than rewrite it", (_name, text) => {
    expect(() => withConfiguration(text, { name: "B" })).toThrow();
  });
});
