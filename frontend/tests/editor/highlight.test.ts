// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildGrammarSet } from "../../src/editor/highlight/grammarSet";
import { colorMapRules, tokenClass } from "../../src/editor/highlight/tokenClass";
import { normalizeColour, tokenColorsOf, tokenRulesFrom } from "../../src/editor/highlight/tokenRules";

const meta = (fg: number, style: number, type: number) => (fg << 15) | (style << 11) | (type << 8) | 7;

describe("token classes", () => {
  it.each([
    [meta(5, 3, 2), "tm.f5.s3.string"],
    [meta(1, 0, 0), "tm.f1"],
    [meta(300, 8, 1), "tm.f300.s8.comment"],
    [meta(2, 0, 3), "tm.f2.regex"],
  ])("metadata %i gives %s", (m, cls) => {
    expect(tokenClass(m)).toBe(cls);
  });

  it("makes sixteen rules per valid colour of the colour map", () => {
    const rules = colorMapRules(["", "#112233", "not a colour", "#aabbccdd"]);
    expect(rules).toHaveLength(32);
    expect(rules[0]).toEqual({ token: "tm.f1", foreground: "112233" });
    expect(rules.find((r) => r.token === "tm.f3.s11")).toEqual({ token: "tm.f3.s11", foreground: "AABBCC", fontStyle: "italic bold strikethrough" });
  });
});

describe("token rules from an extension theme", () => {
  it("keeps the token colours whose scope and settings are texts, and only their text settings", () => {
    expect(tokenColorsOf([
      { scope: "comment", settings: { foreground: "#abc", fontStyle: "italic", extra: 1 } },
      { scope: ["string", "constant"], settings: { foreground: 12, background: "#000" } },
      { scope: ["string", 3], settings: { foreground: "#fff" } },
      { scope: "keyword", settings: null },
      { settings: { foreground: "#123" } },
    ])).toEqual([
      { scope: "comment", settings: { foreground: "#abc", fontStyle: "italic" } },
      { scope: ["string", "constant"], settings: { background: "#000" } },
    ]);
  });

  it("normalizes colours and maps scopes to the editor's classes", () => {
    expect([normalizeColour("#abc"), normalizeColour("#a1b2c3d4"), normalizeColour("red")]).toEqual(["AABBCC", "A1B2C3D4", undefined]);
    const rules = tokenRulesFrom([
      { scope: "comment, source.ts string.regexp", settings: { foreground: "#abc" } },
      { scope: ["keyword.operator"], settings: { fontStyle: "bold" } },
      { scope: "comment", settings: { background: "#000" } },
      { scope: "nothing", settings: {} },
    ]);
    const by = (t: string) => rules.find((r) => r.token === t);
    expect(by("comment")).toEqual({ token: "comment", foreground: "AABBCC", background: "000000" });
    expect(by("regexp")).toEqual({ token: "regexp", foreground: "AABBCC" });
    expect(by("delimiter")).toEqual({ token: "delimiter", fontStyle: "bold" });
    expect(by("nothing")).toBeUndefined();
  });
});

describe("the grammar set", () => {
  const ext = (id: string, grammars: unknown[]) => ({ id, name: id, location: `/ext/${id}`, grammars });

  it("resolves paths, keeps known token types and lists injections once", () => {
    const set = buildGrammarSet([
      ext("a", [{ scopeName: "source.x", path: "./syntaxes/x.json", language: "x", tokenTypes: { "meta.q": "string", "meta.r": "bogus" } }, { scopeName: "", path: "y" }]),
      ext("b", [{ scopeName: "inj.x", path: "../b/inj.json", injectTo: ["source.x", "source.x"] }]),
    ]);
    expect(set.byScope.get("source.x")).toMatchObject({ path: "/ext/a/syntaxes/x.json", tokenTypes: { "meta.q": 2 } });
    expect(set.byScope.get("inj.x")!.path).toBe("/ext/b/inj.json");
    expect(set.injections.get("source.x")).toEqual(["inj.x"]);
    expect(set.byScope.size).toBe(2);
    expect(buildGrammarSet([ext("a", [{ scopeName: "source.x", path: "./syntaxes/x.json", language: "x", tokenTypes: { "meta.q": "string" } }]), ext("b", [{ scopeName: "inj.x", path: "../b/inj.json", injectTo: ["source.x"] }])]).signature).toBe(set.signature);
  });

  it("gives a language the grammar that names it exactly, else the last mapped one", () => {
    const mapTsx = (id: string) => (id === "typescriptreact" ? "typescript" : id);
    const named = (scope: string, language: string) => ({ id: scope, name: scope, location: "/e", grammars: [{ scopeName: scope, path: "g.json", language }], mapLanguage: mapTsx });
    expect(buildGrammarSet([named("s.tsx", "typescriptreact"), named("s.ts", "typescript")]).byLanguage.get("typescript")).toBe("s.ts");
    expect(buildGrammarSet([named("s.ts", "typescript"), named("s.tsx", "typescriptreact")]).byLanguage.get("typescript")).toBe("s.ts");
  });
});
