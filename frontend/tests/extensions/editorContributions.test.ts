import { afterEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { editorContributions } from "../../src/editor/contributions";
import { snippetSuggestions } from "../../src/editor/highlight/applyContributions";
import { applyEditorContributions, contributedLanguages, snippetsOfFile } from "../../src/extensions/editorContributions";
import type { InstalledExtension } from "../../src/ipc/types";

const owner = { id: "pub.lang", displayName: "Fixture Lang" };

const extension = (contributes: object, id = "pub.lang"): InstalledExtension => ({
  id, version: "1.0.0", displayName: "Fixture Lang", description: "", publisher: "pub", dir: "/x", installedMs: 1, icon: null, manifest: { contributes },
});

describe("snippets of a file", () => {
  it("takes entries with a body and a prefix, for the contribution's language or their scope, each prefix once", () => {
    const json = {
      "For loop": { prefix: ["for", "fori"], body: ["for (${1:i}) {", "\t$0", "}"], description: ["Loops", "over things"] },
      Log: { prefix: "log", body: "console.log($1)", scope: "typescriptreact, javascript ,," },
      "No body": { prefix: "x" },
      "No prefix": { body: "y" },
    };
    expect(snippetsOfFile(json, "fixture", owner).map((s) => [s.language, s.prefix, s.body, s.description])).toEqual([
      ["fixture", "for", "for (${1:i}) {\n\t$0\n}", "Loops\nover things"],
      ["fixture", "fori", "for (${1:i}) {\n\t$0\n}", "Loops\nover things"],
      ["fixture", "log", "console.log($1)", ""],
    ]);
    expect(snippetsOfFile(json, null, owner).map((s) => [s.language, s.prefix])).toEqual([["typescript", "log"], ["javascript", "log"]]);
  });

  it("offers each as a snippet labelled with its prefix and the extension's name, detailed by its description or name", () => {
    const monaco = { languages: { CompletionItemKind: { Snippet: 27 }, CompletionItemInsertTextRule: { InsertAsSnippet: 4 } } } as never;
    const range = { startLineNumber: 1, endLineNumber: 1, startColumn: 1, endColumn: 3 };
    const [withDescription, withoutOne] = snippetSuggestions(monaco, snippetsOfFile({ A: { prefix: "a", body: "x", description: "Does A" }, B: { prefix: "b", body: ["y", "z"] } }, "l", owner), range);
    expect(withDescription).toMatchObject({ label: { label: "a", description: "Fixture Lang" }, kind: 27, detail: "Does A", insertText: "x", insertTextRules: 4, range });
    expect(withoutOne).toMatchObject({ detail: "B", insertText: "y\nz", documentation: { value: "```\ny\nz\n```" } });
  });
});

describe("editor contributions of the enabled extensions", () => {
  afterEach(() => {
    editorContributions.set({ languages: [], grammars: [], snippets: [] });
    vi.unstubAllGlobals();
  });

  it("maps the language ids the editor names otherwise", () => {
    const languages = contributedLanguages([extension({ languages: [{ id: "fixture", extensions: [".fx"], aliases: ["Fixture"] }, { id: "typescriptreact" }, { extensions: [".no-id"] }] })]);
    expect(languages.map((l) => [l.id, l.extensions])).toEqual([["fixture", [".fx"]], ["typescript", undefined]]);
  });

  it("reads snippet files relative to the manifest, skips an unreadable one, and drops a disabled extension's snippets at once", async () => {
    const bridge = installFakeBridge((command, args) => {
      if (command !== "ext_read_text") return null;
      if (args.path === "snippets/fx.json") return '// comments allowed\n{ "Hello": { "prefix": "hi", "body": "hello" } }';
      throw failure("not_found", "missing");
    });
    const lang = extension({ languages: [{ id: "fixture" }], grammars: [{ language: "fixture", scopeName: "source.fx", path: "./syntaxes/fx.json" }], snippets: [{ language: "fixture", path: "./snippets/fx.json" }, { language: "fixture", path: "./gone.json" }] });
    await applyEditorContributions([lang]);
    expect(bridge.argsOf("ext_read_text").map((a) => a.path)).toEqual(["snippets/fx.json", "gone.json"]);
    expect(editorContributions.get().snippets.map((s) => [s.language, s.prefix, s.extensionId])).toEqual([["fixture", "hi", "pub.lang"]]);
    expect(editorContributions.get().grammars).toMatchObject([{ id: "pub.lang", location: ".", grammars: [{ scopeName: "source.fx" }] }]);

    const pending = applyEditorContributions([]);
    expect(editorContributions.get().snippets).toEqual([]);
    await pending;
    expect(editorContributions.get()).toMatchObject({ languages: [], snippets: [] });
  });
});
