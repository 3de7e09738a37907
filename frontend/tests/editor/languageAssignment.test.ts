import { afterEach, describe, expect, it } from "vitest";
import type * as Monaco from "monaco-editor";
import { editorContributions, type ContributedLanguage } from "../../src/editor/contributions";
import { applyContributions } from "../../src/editor/highlight/applyContributions";
import { editorLanguages, languageForFileName } from "../../src/editor/languageOfFile";

describe("the language of a file name", () => {
  const languages = [
    { id: "typescript", extensions: [".ts", ".mts"] },
    { id: "dts", extensions: [".d.ts"] },
    { id: "make", filenames: ["Makefile"], extensions: [".mk"] },
    { id: "second-ts", extensions: [".ts"] },
    { id: "fixlang", extensions: [".FX"] },
  ];
  it.each([
    ["a.ts", "typescript"],
    ["types.d.ts", "dts"],
    ["makefile", "make"],
    ["rules.mk", "make"],
    ["MAIN.fx", "fixlang"],
    ["notes.txt", null],
    ["ts", null],
  ])("%s is %s", (name, id) => {
    expect(languageForFileName(languages, name)).toBe(id);
  });
});

interface FakeModel {
  uri: { scheme: string; path: string };
  language: string;
  getLanguageId(): string;
}

/** The parts of the editor that language registration and open models use. */
function fakeMonaco(builtin: ContributedLanguage[]) {
  const languages: ContributedLanguage[] = [...builtin];
  const configured: string[] = [];
  const models: FakeModel[] = [];
  let created: ((model: FakeModel) => void) | null = null;
  const monaco = {
    languages: {
      getLanguages: () => languages,
      register: (language: ContributedLanguage) => void languages.push(language),
      setLanguageConfiguration: (id: string) => {
        configured.push(id);
        return { dispose() {} };
      },
      registerCompletionItemProvider: () => ({ dispose() {} }),
    },
    editor: {
      getModels: () => models,
      setModelLanguage: (model: FakeModel, id: string) => void (model.language = id),
      onDidCreateModel: (listener: (model: FakeModel) => void) => {
        created = listener;
        return { dispose: () => (created = null) };
      },
    },
  };
  /** A model as the editor makes it: the language its own registrations give the path. */
  const open = (path: string, scheme = "file") => {
    const language = languageForFileName(languages, path.slice(path.lastIndexOf("/") + 1)) ?? "plaintext";
    const model: FakeModel = { uri: { scheme, path }, language, getLanguageId: () => model.language };
    models.push(model);
    created?.(model);
    return model;
  };
  return { monaco: monaco as unknown as typeof Monaco, languages, configured, open };
}

describe("open documents and contributed languages", () => {
  let stop: (() => void) | null = null;
  afterEach(() => {
    stop?.();
    editorContributions.set({ languages: [], grammars: [], snippets: [] });
    editorLanguages.set({ list: null });
  });

  const fixlang: ContributedLanguage = { id: "fixlang", extensions: [".fx"], configuration: { comments: { lineComment: "#" } } };
  const contribute = (languages: ContributedLanguage[]) => editorContributions.update({ languages });

  it("gives open plain-text files a language that claims them, plain text again when it goes, and the language back when it returns", () => {
    const fake = fakeMonaco([{ id: "plaintext", extensions: [".txt"] }, { id: "python", extensions: [".py"] }]);
    const early = fake.open("/w/main.fx");
    const notes = fake.open("/w/notes.txt");
    const script = fake.open("/w/run.py");
    const untitled = fake.open("/untitled.fx", "inmemory");
    stop = applyContributions(fake.monaco);
    expect(early.language).toBe("plaintext");

    contribute([fixlang, { id: "python", extensions: [".py"], configuration: { comments: { lineComment: "//" } } }]);
    expect([early.language, notes.language, script.language, untitled.language]).toEqual(["fixlang", "plaintext", "python", "plaintext"]);
    expect(fake.configured).toEqual(["fixlang"]);
    expect(fake.languages.find((l) => l.id === "fixlang")).not.toHaveProperty("configuration");
    expect(editorLanguages.get().list?.map((l) => l.id)).toContain("fixlang");

    contribute([]);
    expect(early.language).toBe("plaintext");
    expect(editorLanguages.get().list?.map((l) => l.id)).not.toContain("fixlang");
    expect(fake.open("/w/other.fx").language).toBe("plaintext");

    contribute([fixlang]);
    expect(early.language).toBe("fixlang");
    expect(fake.configured).toEqual(["fixlang"]);
    expect(fake.languages.filter((l) => l.id === "fixlang")).toHaveLength(1);
  });
});
