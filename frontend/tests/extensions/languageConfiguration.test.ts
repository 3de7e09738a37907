import { afterEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { editorContributions } from "../../src/editor/contributions";
import { applyEditorContributions } from "../../src/extensions/editorContributions";
import { convertLanguageConfiguration } from "../../src/extensions/languageConfiguration";
import type { InstalledExtension } from "../../src/ipc/types";
import { uiStore } from "../../src/ui/useUi";

const source = (re: RegExp | null | undefined) => (re ? [re.source, re.flags] : undefined);

type Config = ReturnType<typeof convertLanguageConfiguration>["configuration"];

describe("the language configuration conversion", () => {
  it("converts every part of a well-formed configuration", () => {
    const { configuration, problems } = convertLanguageConfiguration({
      comments: { lineComment: "//", blockComment: ["/*", "*/"] },
      brackets: [["{", "}"], ["[", "]"]],
      autoClosingPairs: [["(", ")"], { open: "\"", close: "\"", notIn: ["string", 3] }],
      surroundingPairs: [["'", "'"], { open: "<", close: ">", notIn: ["x"] }],
      folding: { offSide: true, markers: { start: "^\\s*#region\\b", end: { pattern: "^\\s*#endregion\\b", flags: "i" } } },
      wordPattern: { pattern: "[a-z]+", flags: "u" },
      indentationRules: { increaseIndentPattern: "\\{$", decreaseIndentPattern: "^\\}", unIndentedLinePattern: "^#" },
      onEnterRules: [{ beforeText: "^\\s*#>", afterText: "$", action: { indent: "indentOutdent", appendText: "/// ", removeText: 1 } }],
    });
    expect(problems).toEqual([]);
    expect(configuration.comments).toEqual({ lineComment: "//", blockComment: ["/*", "*/"] });
    expect(configuration.brackets).toEqual([["{", "}"], ["[", "]"]]);
    expect(configuration.autoClosingPairs).toEqual([{ open: "(", close: ")" }, { open: "\"", close: "\"", notIn: ["string"] }]);
    expect(configuration.surroundingPairs).toEqual([{ open: "'", close: "'" }, { open: "<", close: ">" }]);
    expect(configuration.folding?.offSide).toBe(true);
    expect(source(configuration.folding?.markers?.end)).toEqual(["^\\s*#endregion\\b", "i"]);
    expect(source(configuration.wordPattern)).toEqual(["[a-z]+", "u"]);
    expect(source(configuration.indentationRules?.unIndentedLinePattern)).toEqual(["^#", ""]);
    expect(configuration.indentationRules?.indentNextLinePattern).toBeUndefined();
    const [rule] = configuration.onEnterRules ?? [];
    expect([source(rule.beforeText), source(rule.afterText), rule.previousLineText, rule.action]).toEqual([["^\\s*#>", ""], ["$", ""], undefined, { indentAction: 2, appendText: "/// ", removeText: 1 }]);
  });

  // Each row: the input, the part of the result that shows what was kept, and the problems named.
  it.each([
    ["a bad word pattern is dropped", { wordPattern: "([a-z" }, (c: Config) => c.wordPattern, undefined, [/^wordPattern is not a valid regular expression \(.+\)$/]],
    ["a word pattern that is neither text nor object", { wordPattern: 42 }, (c: Config) => c.wordPattern, undefined, ["wordPattern is not a pattern"]],
    ["folding markers need both ends to compile", { folding: { offSide: false, markers: { start: "#region", end: "(" } } }, (c: Config) => c.folding, { offSide: false }, [/^folding\.markers\.end is not a valid/]],
    ["indentation rules need both main patterns", { indentationRules: { increaseIndentPattern: "\\{$", decreaseIndentPattern: "[" } }, (c: Config) => c.indentationRules, undefined, [/^indentationRules\.decreaseIndentPattern/]],
    ["an optional indentation pattern that fails is left out alone", { indentationRules: { increaseIndentPattern: "a", decreaseIndentPattern: "b", indentNextLinePattern: "(" } }, (c: Config) => Object.keys(c.indentationRules ?? {}), ["increaseIndentPattern", "decreaseIndentPattern"], [/^indentationRules\.indentNextLinePattern/]],
    ["an enter rule whose before text fails goes; its neighbour stays", { onEnterRules: [{ beforeText: "(", action: { indent: "indent" } }, { beforeText: "x", action: { indent: "indent" } }] }, (c: Config) => c.onEnterRules?.map((r) => r.beforeText.source), ["x"], [/^onEnterRules\[0\]\.beforeText/]],
    ["an unknown or inherited indent action means none", { onEnterRules: [{ beforeText: "a", action: { indent: "sideways" } }, { beforeText: "b", action: { indent: "constructor" } }] }, (c: Config) => c.onEnterRules?.map((r) => r.action.indentAction), [0, 0], []],
    ["brackets keep only pairs of two texts", { brackets: [["{", "}"], ["<", ">", "!"], ["(", 1]] }, (c: Config) => c.brackets, [["{", "}"]], ["brackets: entries that are not two texts were left out"]],
    ["auto-closing pairs keep only pairs of texts", { autoClosingPairs: [["(", ")"], { open: "[" }, "x"] }, (c: Config) => c.autoClosingPairs, [{ open: "(", close: ")" }], ["autoClosingPairs: entries that are not pairs of texts were left out"]],
    ["not an object at all", ["comments"], (c: Config) => c, {}, ["it is not a JSON object"]],
  ] as [string, unknown, (c: Config) => unknown, unknown, (string | RegExp)[]][])("%s", (_name, input, pick, kept, problems) => {
    const converted = convertLanguageConfiguration(input);
    expect(pick(converted.configuration)).toEqual(kept);
    expect(converted.problems).toHaveLength(problems.length);
    problems.forEach((p, i) => (typeof p === "string" ? expect(converted.problems[i]).toBe(p) : expect(converted.problems[i]).toMatch(p)));
  });
});

describe("configurations read for contributed languages", () => {
  const extension = (languages: object[]): InstalledExtension => ({
    id: "pub.lang", version: "1.0.0", displayName: "Fixture Lang", description: "", publisher: "pub", dir: "/x", installedMs: 1, icon: null, manifest: { contributes: { languages } },
  });
  afterEach(() => {
    editorContributions.set({ languages: [], grammars: [], snippets: [] });
    uiStore.update({ toasts: [] });
    vi.unstubAllGlobals();
  });

  it("reads each language's file relative to the manifest and attaches its rules; a bad file is told once and the language stays", async () => {
    const bridge = installFakeBridge((command, args) => {
      if (command !== "ext_read_text") return null;
      if (args.path === "config/good.json") return '// rules\n{ "comments": { "lineComment": "#" }, "wordPattern": "(" }';
      if (args.path === "config/broken.json") return "{ not json";
      throw failure("not_found", "missing");
    });
    const ext = extension([
      { id: "good", extensions: [".good"], configuration: "./config/good.json" },
      { id: "broken", extensions: [".broken"], configuration: "config/broken.json" },
      { id: "gone", configuration: "./missing.json" },
      { id: "plain" },
    ]);
    await applyEditorContributions([ext]);
    expect(bridge.argsOf("ext_read_text").map((a) => a.path).sort()).toEqual(["config/broken.json", "config/good.json", "missing.json"]);
    const byId = Object.fromEntries(editorContributions.get().languages.map((l) => [l.id, l.configuration]));
    expect(Object.keys(byId)).toEqual(["good", "broken", "gone", "plain"]);
    expect(byId.good).toEqual({ comments: { lineComment: "#" } });
    expect([byId.broken, byId.gone, byId.plain]).toEqual([undefined, undefined, undefined]);
    const told = () => uiStore.get().toasts.map((t) => t.message);
    expect([...told()].sort()).toEqual([
      expect.stringMatching(/^Fixture Lang: config\/broken\.json: it is not valid JSON \(.+\); its editing rules are not used\.$/),
      expect.stringMatching(/^Fixture Lang: config\/good\.json: wordPattern is not a valid regular expression \(.+\)\.$/),
    ]);
    await applyEditorContributions([ext]);
    expect(told()).toHaveLength(2);
  });
});
