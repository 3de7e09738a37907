import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { applyColorTheme, themeVariables } from "../../src/theme/applyTheme";
import { isColorId, isHexColor, isSafeColor, safeFontFamily } from "../../src/base/cssValues";
import { editorFontFamily } from "../../src/base/cssValues";
import { extensionThemeStore, listColorThemes, loadThemeFile, type LoadedTheme } from "../../src/theme/extensionTheme";
import { themeAttributeFor } from "../../src/theme/themes";
import { colorReference, webviewColors, webviewThemeCss } from "../../src/theme/webviewTheme";

const FIXTURES = join(__dirname, "..", "fixtures", "themes");
const read = (path: string) => readFile(join(FIXTURES, path), "utf8");

function theme(colors: Record<string, string>, uiTheme: LoadedTheme["choice"]["uiTheme"] = "vs-dark"): LoadedTheme {
  return { choice: { key: "x/y", label: "Y", uiTheme, extId: "x", extName: "X", path: "t.json" }, colors, tokenColors: [] };
}

describe("extension colour themes", () => {
  afterEach(() => applyColorTheme(null));

  it("loads includes, token colour files and keeps only well-formed colour ids", async () => {
    const loaded = await loadThemeFile(read, "child.json");
    expect(loaded.colors["editor.background"]).toBe("#202020");
    expect(loaded.colors["editor.foreground"]).toBe("#eeeeee");
    expect(loaded.colors).not.toHaveProperty("bad id;}");
    expect(loaded.tokenColors.map((r) => r.scope)).toEqual(["comment", "string"]);
  });

  it("stops following includes at depth six", async () => {
    const loaded = await loadThemeFile(read, "deep/level0.json");
    expect(Object.keys(loaded.colors).sort()).toEqual(["level0.marker", "level1.marker", "level2.marker", "level3.marker", "level4.marker", "level5.marker", "level6.marker"]);
  });

  it("reads property-list themes", async () => {
    const loaded = await loadThemeFile(read, "classic.tmTheme");
    expect(loaded.colors).toEqual({ "editor.background": "#272822", "editor.foreground": "#F8F8F2", "editorCursor.foreground": "#F8F8F0" });
    expect(loaded.tokenColors).toHaveLength(1);
  });

  it("maps valid hex colours to --zv- variables and never lets other text through", async () => {
    const loaded = await loadThemeFile(read, "child.json");
    const vars = themeVariables(loaded.colors);
    expect(vars["--zv-bg"]).toBe("#202020");
    // sideBar.background is an injection attempt: --zv-surface falls through to the next valid colour.
    expect(vars["--zv-surface"]).toBe("#202020");
    // focusBorder "#12345" is not a colour; the accent comes from button.background.
    expect(vars["--zv-accent"]).toBe("#aa00aa");
    expect(vars["--zv-statusbar"]).toBe("#abc");
    expect(vars["--zv-term-red"]).toBe("#ff0000");
    for (const value of Object.values(vars)) expect(value).toMatch(/^#[0-9a-fA-F]+$/);
  });

  it("removes every variable it set when the theme is taken away", () => {
    const root = document.documentElement;
    applyColorTheme(theme({ "editor.background": "#111111", "statusBar.background": "#222222" }), root);
    expect(root.style.getPropertyValue("--zv-bg")).toBe("#111111");
    const version = extensionThemeStore.get().version;
    applyColorTheme(null, root);
    expect(root.style.getPropertyValue("--zv-bg")).toBe("");
    expect(root.style.getPropertyValue("--zv-statusbar")).toBe("");
    expect(extensionThemeStore.get().version).toBe(version + 1);
  });

  it("lists one choice per contribution with a path", () => {
    const choices = listColorThemes([{ id: "pub.ext", name: "Ext", themes: [{ label: "Night", uiTheme: "hc-black", path: "./n.json" }, { id: "nopath" }, { id: "day", uiTheme: "weird", path: "./d.json" }] }]);
    expect(choices.map((c) => [c.key, c.label, c.uiTheme])).toEqual([
      ["pub.ext/Night", "Night", "hc-black"],
      ["pub.ext/day", "day", "vs-dark"],
    ]);
    expect(["vs", "hc-light", "hc-black", "vs-dark"].map((u) => themeAttributeFor(u as never))).toEqual(["zuvo-light", "zuvo-light", "zuvo-contrast", "zuvo-dark"]);
  });
});

describe("values that reach style sheets", () => {
  it("accepts colours and font lists and refuses anything that could end a declaration", () => {
    const cases: [unknown, boolean][] = [
      ["#fff", true], ["#ffff", true], ["#a1b2c3", true], ["#a1b2c3d4", true], ["#12345", false], ["red", false],
      ["#fff;}", false], ["#fff; background:url(x)", false], [" #fff", false], [3, false],
    ];
    for (const [value, ok] of cases) expect(isHexColor(value), String(value)).toBe(ok);
    expect(isSafeColor("rgba(1, 2, 3, 0.5)")).toBe(true);
    expect(isSafeColor("rgb(1,2,3);} *{x:y")).toBe(false);
    expect(safeFontFamily("'Fira Code', Consolas, monospace")).toBe("'Fira Code', Consolas, monospace");
    for (const bad of ["Consolas; } body { display:none", "x\\'; color:red", "a, url(http://e)", "'a' 'b'", "a{b}"]) expect(safeFontFamily(bad), bad).toBeNull();
    expect(editorFontFamily("evil;}")).toContain("monospace");
  });

  it("builds web view variables only from checked ids and values", () => {
    const css = webviewThemeCss({
      kind: "dark",
      variables: { "--zv-fg": "#d7d7d7", "--zv-accent": "red;}" },
      editorColors: {},
      active: theme({ "editor.background": "#010203", "x;}y": "#ffffff", "editor.foreground": "#fff;}body{" }),
      colorDefaults: [
        { id: "my.colour", defaults: { dark: "other.colour" } },
        { id: "other.colour", defaults: { dark: "#abcdef" } },
        { id: "loop.a", defaults: { dark: "loop.b" } },
        { id: "loop.b", defaults: { dark: "loop.a" } },
      ],
      fontFamily: "Consolas; } * { color: red",
      fontSize: 15,
    });
    expect(css).toContain("--vscode-foreground: #d7d7d7;");
    expect(css).toContain("--vscode-editor-background: #010203;");
    expect(css).toContain("--vscode-my-colour: #abcdef;");
    expect(css).toContain("--vscode-editor-font-size: 15px;");
    expect(css).not.toContain("red;}");
    expect(css).not.toContain("x;}y");
    expect(css).not.toContain("loop-a");
    expect(css).not.toMatch(/Consolas; \}/);
    expect(css.split("\n").every((line) => /^[-\w]+: [^;{}]*;$/.test(line))).toBe(true);
  });

  it("starts web views from fixed defaults per kind, each a well-formed id and colour", () => {
    const bare = (kind: "dark" | "light" | "highContrast") => webviewColors({ kind, variables: {}, editorColors: {}, active: null, colorDefaults: [], fontFamily: "", fontSize: 13 });
    for (const kind of ["dark", "light", "highContrast"] as const)
      for (const [id, value] of Object.entries(bare(kind))) expect(isColorId(id) && isSafeColor(value), `${kind} ${id}: ${value}`).toBe(true);
    expect(Object.keys(bare("light")).sort()).toEqual(Object.keys(bare("dark")).sort());
    expect([bare("dark")["widget.shadow"], bare("dark")["scrollbarSlider.hoverBackground"], bare("light")["editorWidget.background"]]).toEqual(["#0000005c", "#646464b3", "#f8f8f8"]);
    expect(bare("highContrast")["editorWidget.background"]).toBe(bare("dark")["editorWidget.background"]);
  });

  it("turns colour references into colours or variables", () => {
    const colors = webviewColors({ kind: "light", variables: {}, editorColors: {}, active: null, colorDefaults: [], fontFamily: "", fontSize: 13 });
    expect(colorReference({ id: "widget.shadow" }, colors)).toBe("#00000029");
    expect(colorReference("unknown.colour", colors)).toBe("var(--vscode-unknown-colour)");
    expect(colorReference("#123", colors)).toBe("#123");
    expect(colorReference("a;}b", colors)).toBeUndefined();
  });
});
