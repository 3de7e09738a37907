// @vitest-environment node
import { describe, expect, it } from "vitest";
import { editorLanguageId, extensionLanguageId, extensionLanguageIds } from "../../src/base/languageIds";
import { editorSelector } from "../../src/exthost/languageFeatures";
import { selectorMatches } from "../../src/exthost/statusItems";

// Language ids across the editor and extensions.

describe("language ids between the editor and extensions", () => {
  it.each<[string, string, string | undefined, string]>([
    ["shell scripts", "shell", "/w/run.sh", "shellscript"],
    ["pug templates", "pug", "/w/page.pug", "jade"],
    ["a .tsx file", "typescript", "/w/App.TSX", "typescriptreact"],
    ["a .ts file", "typescript", "/w/app.ts", "typescript"],
    ["a .jsx file", "javascript", "/w/App.jsx", "javascriptreact"],
    ["an id both share", "python", "/w/a.py", "python"],
    ["an extension's own language", "shellscript", "/w/run.sh", "shellscript"],
    ["no path", "typescript", undefined, "typescript"],
  ])("%s: the editor's %s is the extensions' %s", (_name, editorId, path, expected) => {
    expect(extensionLanguageId(editorId, path)).toBe(expected);
  });

  it.each<[string, string, string[], string]>([
    ["shellscript to the editor's shell", "shellscript", ["shell"], "shell"],
    ["jade to pug", "jade", ["pug"], "pug"],
    ["typescriptreact into typescript", "typescriptreact", ["typescript"], "typescript"],
    ["jsonc into json", "jsonc", ["json"], "json"],
    ["an id the editor has as it is stays", "shellscript", ["shell", "shellscript"], "shellscript"],
    ["an unknown id stays for the caller to refuse", "cobol", ["shell"], "cobol"],
  ])("%s", (_name, extensionId, known, expected) => {
    expect(editorLanguageId(extensionId, (id) => known.includes(id))).toBe(expected);
  });

  it("lists the editor's languages once each, with the ids extensions split them into", () => {
    expect(extensionLanguageIds(["shell", "typescript", "shellscript", "json"])).toEqual(["shellscript", "typescript", "typescriptreact", "json"]);
  });

  it("turns a selector's language into the editor's, keeping the id for a contributed language", () => {
    expect(editorSelector({ language: "shellscript", scheme: "file" })).toEqual([{ language: "shell", scheme: "file" }, { language: "shellscript", scheme: "file" }]);
    expect(editorSelector("shellscript")).toEqual([{ language: "shell" }, { language: "shellscript" }]);
    expect(editorSelector({ language: "typescriptreact" })).toEqual([{ language: "typescript", pattern: "**/*.tsx" }, { language: "typescriptreact" }]);
    expect(editorSelector({ language: "typescriptreact", pattern: "src/**" })).toEqual([{ language: "typescript", pattern: "src/**" }, { language: "typescriptreact", pattern: "src/**" }]);
    expect(editorSelector({ language: "python" })).toEqual({ language: "python" });
    expect(editorSelector("*")).toBe("*");
  });

  it("matches a language status item's selector against the editor's language as extensions name it", () => {
    expect(selectorMatches({ language: "shellscript" }, extensionLanguageId("shell"))).toBe(true);
    expect(selectorMatches("shellscript", extensionLanguageId("python"))).toBe(false);
  });
});
