import { afterEach, describe, expect, it } from "vitest";
import { bridgeEditorLanguages, reviveConfiguration, RUN_BY_REF, type LanguageEditor } from "../../src/exthost/editorLanguages";
import { endpointPair, flush } from "./pair";

// Language configurations, a document's language and the provider command runner.

let stops: (() => void)[] = [];
afterEach(() => {
  stops.forEach((s) => s());
  stops = [];
});

function setup() {
  const { workbench, host } = endpointPair();
  const seen = { configs: [] as string[], commands: new Map<string, (...a: unknown[]) => unknown>(), languageSet: [] as string[] };
  const model = { id: "m" };
  const editor = {
    languages: {
      setLanguageConfiguration: (language: string, conf: unknown) => {
        seen.configs.push(`set ${language} ${JSON.stringify(conf)}`);
        return { dispose: () => seen.configs.push(`dispose ${language}`) };
      },
      getLanguages: () => [{ id: "c" }, { id: "cpp" }, { id: "shell" }, { id: "typescript" }],
    },
    editor: {
      getModel: (uri: { path: string }) => (uri.path === "/w/a.c" ? model : null),
      setModelLanguage: (_m: unknown, language: string) => void seen.languageSet.push(language),
      registerCommand: (id: string, run: (...a: unknown[]) => unknown) => {
        seen.commands.set(id, run);
        return { dispose: () => seen.commands.delete(id) };
      },
    },
    Uri: { file: (path: string) => ({ path }) },
  } as unknown as LanguageEditor;
  stops.push(bridgeEditorLanguages(workbench, editor));
  return { host, seen };
}

describe("reviveConfiguration", () => {
  it.each<[string, unknown, unknown]>([
    ["a pattern", { wordPattern: { $regex: "\\w+", flags: "g" } }, { wordPattern: /\w+/g }],
    ["a pattern that does not compile is left out", { wordPattern: { $regex: "(" }, comments: { lineComment: "//" } }, { comments: { lineComment: "//" } }],
    ["nested rules", { onEnterRules: [{ beforeText: { $regex: "^\\s*/\\*" }, action: { indentAction: 1 } }] }, { onEnterRules: [{ beforeText: /^\s*\/\*/, action: { indentAction: 1 } }] }],
    ["plain values", { brackets: [["{", "}"]] }, { brackets: [["{", "}"]] }],
  ])("%s", (_name, wire, expected) => {
    expect(reviveConfiguration(wire)).toEqual(expected);
  });
});

describe("bridgeEditorLanguages", () => {
  it("sets a configuration per handle, replaces it, and drops it with null or on stop", async () => {
    const { host, seen } = setup();
    host.notify("languages.setConfiguration", 1, "c", { comments: { lineComment: "//" } });
    host.notify("languages.setConfiguration", 1, "c", { comments: { lineComment: "#" } });
    host.notify("languages.setConfiguration", 2, "cpp", { brackets: [] });
    host.notify("languages.setConfiguration", 2, "cpp", null);
    await flush();
    stops.pop()!();
    expect(seen.configs).toEqual([
      'set c {"comments":{"lineComment":"//"}}', "dispose c", 'set c {"comments":{"lineComment":"#"}}', 'set cpp {"brackets":[]}', "dispose cpp", "dispose c",
    ]);
  });

  it("sets an open document's language, and refuses one not open or an unknown language", async () => {
    const { host, seen } = setup();
    await host.call("languages.setDocumentLanguage", "file:///w/a.c", "cpp");
    await expect(host.call("languages.setDocumentLanguage", "file:///w/b.c", "cpp")).rejects.toThrow("The document file:///w/b.c is not open.");
    await expect(host.call("languages.setDocumentLanguage", "file:///w/a.c", "cobol")).rejects.toThrow("Unknown language id: cobol");
    expect(seen.languageSet).toEqual(["cpp"]);
    expect(await host.call("languages.getLanguages")).toEqual(["c", "cpp", "shellscript", "typescript", "typescriptreact"]);
  });

  it("takes the extensions' language ids for the editor's own", async () => {
    const { host, seen } = setup();
    await host.call("languages.setDocumentLanguage", "file:///w/a.c", "shellscript");
    host.notify("languages.setConfiguration", 1, "shellscript", { comments: { lineComment: "#" } });
    await flush();
    expect(seen.languageSet).toEqual(["shell"]);
    expect(seen.configs).toEqual(['set shell {"comments":{"lineComment":"#"}}']);
  });

  it("runs a provider result's command through the host by its reference, until stopped", async () => {
    const { host, seen } = setup();
    const refs: unknown[] = [];
    host.on("commands.executeRef", (ref: number) => {
      refs.push(ref);
      return "ran";
    });
    expect(await seen.commands.get(RUN_BY_REF)!({}, "acme.show", 12)).toBe("ran");
    expect(refs).toEqual([12]);
    stops.pop()!();
    expect(seen.commands.has(RUN_BY_REF)).toBe(false);
  });
});
