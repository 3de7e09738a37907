import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, PROGRAM_SETTINGS, SETTING_DEFS } from "../../src/settings/defs";
import { parseJsonc } from "../../src/base/jsonc";
import { setJsoncBlockMember, setJsoncMember } from "../../src/settings/jsoncEdit";
import { keybindingsFrom, mergeSettings, restrictWorkspaceSettings, sanitizeSettings, validateSetting } from "../../src/settings/validate";

describe("the settings table", () => {
  it("names each setting once, each with a help text and a default that fits its own type", () => {
    const keys = SETTING_DEFS.map((d) => d.key);
    expect(keys.filter((key, i) => keys.indexOf(key) !== i)).toEqual([]);
    expect(Object.keys(DEFAULT_SETTINGS).sort()).toEqual([...keys].sort());
    for (const def of SETTING_DEFS) {
      expect(def.description.length, def.key).toBeGreaterThan(0);
      expect(validateSetting(def.key, def.default), def.key).toBe(def.default);
    }
    expect(PROGRAM_SETTINGS).toEqual(["terminal.shell", "extensions.nodePath"]);
  });

  it("validates values against type and limits", () => {
    const cases: [string, unknown, boolean][] = [
      ["window.zoomLevel", 6, true], ["window.zoomLevel", 6.5, false], ["window.zoomLevel", -3, true], ["window.zoomLevel", Number.NaN, false],
      ["window.zoomLevel", "2", false], ["editor.minimap", false, true], ["editor.minimap", 0, false], ["workbench.theme", "zuvo-light", true],
      ["workbench.theme", "solarized", false], ["search.exclude", "x".repeat(1000), true], ["search.exclude", "x".repeat(1001), false],
      ["no.such.setting", 1, false], ["editor.fontSize", Number.POSITIVE_INFINITY, false],
    ];
    for (const [key, value, ok] of cases) expect(validateSetting(key, value) !== undefined, `${key}=${String(value)}`).toBe(ok);
  });

  it("takes only family names for the font lists, which reach style sheets", () => {
    const cases: [unknown, boolean][] = [
      ["", true], ["monospace", true], ["'Fira Code', \"JetBrains Mono\", Consolas, monospace", true], ["'Noto Sans CJK JP', 微软雅黑, -apple-system", true],
      ["x; } body { display: none } .a {", false], ["Consolas, monospace;", false], ["'a'; color: red", false], ["a, url(http://e/x)", false],
      ["'unterminated", false], ["'a\\'b'", false], ["a\nb", false], ["Mono</style><script>", false], [", Consolas", false],
    ];
    for (const key of ["editor.fontFamily", "terminal.fontFamily"])
      for (const [value, ok] of cases) expect(validateSetting(key, value) !== undefined, `${key}=${String(value)}`).toBe(ok);
    // Other texts keep their plain length rule.
    expect(validateSetting("search.exclude", "a;}b")).toBe("a;}b");
  });

  it("sanitizes, merges and restricts an untrusted folder's program settings", () => {
    const { valid, invalid, unknown } = sanitizeSettings({ "window.zoomLevel": 6.5, "editor.tabSize": 2, "terminal.shell": "/bin/zsh", keybindings: { a: "ctrl+a" }, "ext.unknown": 1 });
    expect(valid).toEqual({ "editor.tabSize": 2, "terminal.shell": "/bin/zsh" });
    expect(invalid).toEqual(["window.zoomLevel"]);
    expect(unknown).toEqual(["ext.unknown"]);
    const restricted = restrictWorkspaceSettings(valid, false);
    expect(restricted.ignored).toEqual(["terminal.shell"]);
    const effective = mergeSettings({ "window.zoomLevel": 1, "editor.tabSize": 8 }, restricted.allowed);
    expect(effective["window.zoomLevel"]).toBe(1);
    expect(effective["editor.tabSize"]).toBe(2);
    expect(effective["terminal.shell"]).toBe(DEFAULT_SETTINGS["terminal.shell"]);
    expect(mergeSettings({}, restrictWorkspaceSettings(valid, true).allowed)["terminal.shell"]).toBe("/bin/zsh");
    expect(keybindingsFrom({ "a.b": "ctrl+b", "c.d": 3, e: null })).toEqual({ "a.b": "ctrl+b" });
  });

  it("keeps language blocks apart, checking the workbench settings inside them", () => {
    const { valid, languages, invalid } = sanitizeSettings({
      "editor.tabSize": 2,
      "[python]": { "editor.tabSize": 8, "python.analysis.mode": "strict", "editor.fontSize": "big" },
      "[go]": 4,
      "[a][b]": { "editor.tabSize": 3 },
    });
    expect(valid).toEqual({ "editor.tabSize": 2 });
    expect(languages).toEqual({ python: { "editor.tabSize": 8, "python.analysis.mode": "strict" } });
    expect(invalid.sort()).toEqual(["[a][b]", "[go]", "[python].editor.fontSize"]);
  });

  it("parses JSON with comments and trailing commas, but not other syntax errors", () => {
    expect(parseJsonc('{\n // c\n "a": "//not a comment", /* b */ "b": [1,2,],\n}')).toEqual({ a: "//not a comment", b: [1, 2] });
    expect(() => parseJsonc('{"a": 1 "b": 2}')).toThrow(SyntaxError);
    expect(() => parseJsonc('{"a": /* open')).toThrow(SyntaxError);
  });

  it("reads a file of 240,000 commas in one pass", () => {
    // Each comma once looked at every token after it: this file took minutes.
    const items = Array.from({ length: 240_000 }, (_, i) => (i % 3 === 0 ? "/* c */ 1" : "1"));
    const parsed = parseJsonc(`{"a": [${items.join(",")}, // last\n], "b": {"c": 2,},}`) as { a: number[]; b: object };
    expect(parsed.a).toHaveLength(240_000);
    expect(parsed.a.every((n) => n === 1)).toBe(true);
    expect(parsed.b).toEqual({ c: 2 });
  });
});

describe("editing the folder settings file in place", () => {
  const FILE = `// Workspace settings, kept by hand
{
  /* the editor */
  "editor.tabSize": 4, // two would be nicer
  "myExtension.option": { "deep": [1, 2, 3] },
  "window.zoomLevel": 6.5,
}
`;

  it("changes one value and keeps comments, unknown keys and invalid entries", () => {
    const out = setJsoncMember(FILE, "editor.tabSize", 2);
    expect(out).toBe(FILE.replace('"editor.tabSize": 4,', '"editor.tabSize": 2,'));
  });

  it("adds a key after the last one, keeping the trailing comma style", () => {
    const out = setJsoncMember(FILE, "files.autoSave", "afterDelay");
    expect(out).toContain('"window.zoomLevel": 6.5,\n  "files.autoSave": "afterDelay",\n}');
    expect(out).toContain("// two would be nicer");
    expect(parseJsonc(out)).toMatchObject({ "myExtension.option": { deep: [1, 2, 3] }, "files.autoSave": "afterDelay", "window.zoomLevel": 6.5 });
  });

  it("adds to files without a trailing comma, empty objects and missing files", () => {
    expect(setJsoncMember('{\n    "a": 1\n}', "b", true)).toBe('{\n    "a": 1,\n    "b": true\n}');
    expect(setJsoncMember("{}", "b", 1)).toBe('{\n  "b": 1\n}');
    expect(setJsoncMember("{ // nothing yet\n}", "b", 1)).toBe('{ // nothing yet\n  "b": 1\n}');
    expect(setJsoncMember("", "b", "x")).toBe('{\n  "b": "x"\n}\n');
  });

  it("removes a key with its line, and the comma of a new last member", () => {
    const out = setJsoncMember(FILE, "myExtension.option", undefined);
    expect(out).not.toContain("myExtension");
    expect(out).toContain('"editor.tabSize": 4, // two would be nicer\n  "window.zoomLevel": 6.5,\n}');
    expect(setJsoncMember('{\n  "a": 1,\n  "b": 2\n}', "b", undefined)).toBe('{\n  "a": 1\n}');
    expect(setJsoncMember('{"a": 1}', "zzz", undefined)).toBe('{"a": 1}');
    // The only member goes; the comments stay and no blank line is left before the brace.
    expect(setJsoncMember('{\n  // tracing for myext\n  "myext.trace": "off"\n}\n', "myext.trace", undefined)).toBe("{\n  // tracing for myext\n}\n");
    expect(setJsoncMember('{\n  "a": 1,\n\n  "b": 2\n}\n', "b", undefined)).toBe('{\n  "a": 1\n}\n');
  });

  it("changes the last of duplicated names, which is the one readers take", () => {
    const out = setJsoncMember('{"a": 1, "a": 2}', "a", 3);
    expect(out).toBe('{"a": 1, "a": 3}');
    expect(parseJsonc(out)).toEqual({ a: 3 });
  });

  it("edits a key inside a language block, keeping the block's comments, and drops an emptied block", () => {
    const text = '{\n  "editor.tabSize": 2,\n  "[python]": {\n    // four for python\n    "editor.tabSize": 4\n  }\n}\n';
    const changed = setJsoncBlockMember(text, "[python]", "editor.tabSize", 8);
    expect(changed).toBe(text.replace('"editor.tabSize": 4', '"editor.tabSize": 8'));
    const added = setJsoncBlockMember(text, "[python]", "editor.insertSpaces", false);
    expect(added).toBe('{\n  "editor.tabSize": 2,\n  "[python]": {\n    // four for python\n    "editor.tabSize": 4,\n    "editor.insertSpaces": false\n  }\n}\n');
    const made = setJsoncBlockMember(text, "[markdown]", "editor.wordWrap", "on");
    expect(parseJsonc(made)).toEqual({ "editor.tabSize": 2, "[python]": { "editor.tabSize": 4 }, "[markdown]": { "editor.wordWrap": "on" } });
    expect(made).toContain("// four for python");
    expect(setJsoncBlockMember('{\n  "[go]": {}\n}', "[go]", "editor.tabSize", 8)).toBe('{\n  "[go]": {\n    "editor.tabSize": 8\n  }\n}');
    // Removing the last key removes the block; removing from a missing block changes nothing.
    expect(setJsoncBlockMember(text, "[python]", "editor.tabSize", undefined)).toBe('{\n  "editor.tabSize": 2\n}\n');
    expect(setJsoncBlockMember(text, "[rust]", "editor.tabSize", undefined)).toBe(text);
    // A block that is not an object is replaced by one, as a reader would drop it.
    expect(parseJsonc(setJsoncBlockMember('{"[c]": 3}', "[c]", "editor.tabSize", 2))).toEqual({ "[c]": { "editor.tabSize": 2 } });
    expect(() => setJsoncBlockMember('{"[c]": {', "[c]", "editor.tabSize", 2)).toThrow(SyntaxError);
  });

  it("refuses to edit text it cannot read, so the file is never overwritten", () => {
    for (const bad of ["[1, 2]", '{"a": 1', '{"a" 1}', '{"a": 1} trailing', '"just a string"']) {
      expect(() => setJsoncMember(bad, "b", 1), bad).toThrow(SyntaxError);
    }
  });
});
