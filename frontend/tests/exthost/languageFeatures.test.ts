import { afterEach, describe, expect, it } from "vitest";
import { mirrorDocuments, type ModelSource } from "../../src/exthost/documentsMirror";
import { editorUri, toWorkspaceEdit } from "../../src/exthost/featureResults";
import { bridgeLanguageFeatures, editorSelector, type FeatureEditor } from "../../src/exthost/languageFeatures";
import { endpointPair, flush } from "./pair";

// Editor providers through a fake editor that records registrations, against a host endpoint that
// answers "provide." requests.

const Uri = {
  file: (path: string) => ({ scheme: "file", path, toString: () => `file://${path}` }),
  parse: (text: string) => ({ scheme: text.split(":")[0], path: text, toString: () => text }),
};

function fakeEditor() {
  const providers = new Map<string, { selector: unknown; provider: any; disposed: boolean }>();
  const register = (name: string) => (selector: unknown, provider: unknown) => {
    const entry = { selector, provider, disposed: false };
    providers.set(name, entry);
    return { dispose: () => (entry.disposed = true) };
  };
  const names = [
    "registerCompletionItemProvider", "registerHoverProvider", "registerDefinitionProvider", "registerDeclarationProvider", "registerTypeDefinitionProvider",
    "registerImplementationProvider", "registerReferenceProvider", "registerDocumentHighlightProvider", "registerDocumentSymbolProvider",
    "registerDocumentFormattingEditProvider", "registerDocumentRangeFormattingEditProvider", "registerOnTypeFormattingEditProvider", "registerRenameProvider",
    "registerSignatureHelpProvider", "registerFoldingRangeProvider", "registerSelectionRangeProvider", "registerLinkProvider", "registerCodeActionProvider",
    "registerLinkedEditingRangeProvider", "registerCodeLensProvider", "registerInlayHintsProvider", "registerColorProvider",
    "registerDocumentSemanticTokensProvider", "registerDocumentRangeSemanticTokensProvider", "registerInlineCompletionsProvider",
  ];
  const languages = Object.fromEntries(names.map((n) => [n, register(n)]));
  return { editor: { languages, Uri } as unknown as FeatureEditor, providers };
}

const model = (path = "/w/a b.c", scheme = "file") => ({
  uri: { scheme, path },
  getWordUntilPosition: () => ({ word: "fo", startColumn: 3, endColumn: 5 }),
  getWordAtPosition: () => ({ word: "foo", startColumn: 3, endColumn: 6 }),
});

function token() {
  const listeners: (() => void)[] = [];
  return { isCancellationRequested: false, onCancellationRequested: (l: () => void) => (listeners.push(l), { dispose: () => {} }), cancel: () => listeners.forEach((l) => l()) };
}

const range = (l: number, c: number) => ({ startLineNumber: l, startColumn: c, endLineNumber: l, endColumn: c + 3 });
const pos = { lineNumber: 2, column: 4 };

let stops: (() => void)[] = [];
afterEach(() => {
  stops.forEach((s) => s());
  stops = [];
});

function setup() {
  const { workbench, host } = endpointPair();
  const { editor, providers } = fakeEditor();
  const warnings: string[] = [];
  stops.push(bridgeLanguageFeatures(workbench, editor, (w) => warnings.push(w)));
  const asked: unknown[][] = [];
  const answer = (method: string, value: (args: unknown[]) => unknown) =>
    host.on(method, (...args: unknown[]) => {
      asked.push([method, ...args.slice(0, -1)]);
      return value(args.slice(0, -1));
    });
  const registerKind = async (kind: string, handle: number, options: Record<string, unknown> = {}) => {
    host.notify("languages.register", kind, handle, [{ language: "c", scheme: "file" }], "Acme", options);
    await flush();
  };
  return { host, providers, asked, answer, registerKind, warnings };
}

describe("registration", () => {
  it.each<[string, string]>([
    ["completion", "registerCompletionItemProvider"], ["hover", "registerHoverProvider"], ["definition", "registerDefinitionProvider"],
    ["declaration", "registerDeclarationProvider"], ["typeDefinition", "registerTypeDefinitionProvider"], ["implementation", "registerImplementationProvider"],
    ["references", "registerReferenceProvider"], ["documentHighlight", "registerDocumentHighlightProvider"], ["documentSymbol", "registerDocumentSymbolProvider"],
    ["formatting", "registerDocumentFormattingEditProvider"], ["rangeFormatting", "registerDocumentRangeFormattingEditProvider"], ["rename", "registerRenameProvider"],
    ["signatureHelp", "registerSignatureHelpProvider"], ["foldingRange", "registerFoldingRangeProvider"], ["selectionRange", "registerSelectionRangeProvider"],
    ["linkedEditing", "registerLinkedEditingRangeProvider"], ["codeActions", "registerCodeActionProvider"], ["codeLens", "registerCodeLensProvider"],
    ["documentLink", "registerLinkProvider"], ["inlayHints", "registerInlayHintsProvider"], ["color", "registerColorProvider"],
    ["semanticTokens", "registerDocumentSemanticTokensProvider"], ["rangeSemanticTokens", "registerDocumentRangeSemanticTokensProvider"],
    ["inlineCompletions", "registerInlineCompletionsProvider"],
  ])("%s registers through %s with the selector, and unregisters", async (kind, method) => {
    const { host, providers, registerKind } = setup();
    await registerKind(kind, 7);
    expect(providers.get(method)?.selector).toEqual([{ language: "c", scheme: "file" }]);
    host.notify("languages.unregister", 7);
    await flush();
    expect(providers.get(method)?.disposed).toBe(true);
  });

  it("turns the host's selectors into the editor's, dropping empty members", () => {
    expect(editorSelector(["c", { language: "py", pattern: { base: "/w", pattern: "**/*.py" }, notebookType: undefined }, { scheme: "file" }])).toEqual([
      "c", { language: "py", pattern: { base: "/w", pattern: "**/*.py" } }, { scheme: "file" },
    ]);
  });

  it("passes trigger characters and drops every provider when the connection's services stop", async () => {
    const { providers, registerKind } = setup();
    await registerKind("completion", 1, { triggerCharacters: [".", ">", 3] });
    await registerKind("onTypeFormatting", 2, { triggerCharacters: ["}", ";"] });
    await registerKind("onTypeFormatting", 3, { triggerCharacters: [] });
    expect(providers.get("registerCompletionItemProvider")!.provider.triggerCharacters).toEqual([".", ">"]);
    expect(providers.get("registerOnTypeFormattingEditProvider")!.provider.autoFormatTriggerCharacters).toEqual(["}", ";"]);
    stops.pop()!();
    expect([...providers.values()].every((p) => p.disposed)).toBe(true);
  });
});

describe("requests and results", () => {
  it("asks for completion with the handle, the model's URI and the position; fills missing ranges; resolves and releases", async () => {
    const { providers, asked, answer, registerKind, host } = setup();
    answer("provide.completion", () => ({ cacheId: 4, incomplete: true, suggestions: [{ id: 0, label: "foo", kind: 1 }, { id: 1, label: "bar", insertText: "bar()", range: range(2, 1) }] }));
    answer("resolve.completion", () => ({ id: 0, label: "foo", detail: "int foo()" }));
    const released: number[] = [];
    host.on("cache.release", (id: number) => void released.push(id));
    await registerKind("completion", 5);
    const provider = providers.get("registerCompletionItemProvider")!.provider;
    const list = await provider.provideCompletionItems(model(), pos, { triggerKind: 1, triggerCharacter: "." }, token());
    expect(asked[0]).toEqual(["provide.completion", 5, "file:///w/a%20b.c", pos, { triggerKind: 1, triggerCharacter: "." }]);
    expect(list.incomplete).toBe(true);
    expect(list.suggestions.map((s: any) => [s.insertText, s.range])).toEqual([
      ["foo", { startLineNumber: 2, startColumn: 3, endLineNumber: 2, endColumn: 5 }], ["bar()", range(2, 1)],
    ]);
    const resolved = await provider.resolveCompletionItem(list.suggestions[0], token());
    expect(asked[1]).toEqual(["resolve.completion", 5, 4, 0]);
    expect(resolved).toMatchObject({ label: "foo", detail: "int foo()", insertText: "foo" });
    list.dispose();
    await flush();
    expect(released).toEqual([4]);
  });

  it("turns locations into the editor's file URIs and keeps link ranges", async () => {
    const { providers, answer, registerKind } = setup();
    answer("provide.locations", () => [{ uri: "file:///w/x%20y.h", range: range(1, 1), targetSelectionRange: range(1, 2) }, { uri: "untitled:1", range: range(3, 1) }]);
    await registerKind("definition", 2);
    const found = await providers.get("registerDefinitionProvider")!.provider.provideDefinition(model(), pos, token());
    expect(found.map((l: any) => [l.uri.toString(), l.range, l.targetSelectionRange])).toEqual([
      ["file:///w/x y.h", range(1, 1), range(1, 2)], ["untitled:1", range(3, 1), undefined],
    ]);
  });

  it("asks nothing for a model that is not a file, and answers null when the host fails", async () => {
    const { providers, asked, answer, registerKind } = setup();
    answer("provide.hover", () => {
      throw new Error("provider crashed");
    });
    await registerKind("hover", 1);
    const hover = providers.get("registerHoverProvider")!.provider;
    expect(await hover.provideHover(model("Untitled-1", "untitled"), pos, token())).toBeNull();
    expect(asked).toEqual([]);
    expect(await hover.provideHover(model(), pos, token())).toBeNull();
    expect(asked).toHaveLength(1);
  });

  it("passes the editor's cancellation on to the host", async () => {
    const { host, providers, registerKind } = setup();
    let cancelled = false;
    host.on("provide.hover", (_h: number, _u: string, _p: unknown, t: { onCancel(l: () => void): void }) => {
      t.onCancel(() => (cancelled = true));
      return new Promise(() => {});
    });
    await registerKind("hover", 1);
    const t = token();
    const pending = providers.get("registerHoverProvider")!.provider.provideHover(model(), pos, t);
    await flush();
    t.cancel();
    expect(await pending).toBeNull();
    await flush();
    expect(cancelled).toBe(true);
  });

  it("renames: a refusal carries its reason; file operations are left out with a warning", async () => {
    const { providers, answer, registerKind, warnings } = setup();
    let reply: unknown = { rejectReason: "Cannot rename a keyword" };
    answer("provide.renameEdits", () => reply);
    await registerKind("rename", 3);
    const rename = providers.get("registerRenameProvider")!.provider;
    expect(await rename.provideRenameEdits(model(), pos, "x", token())).toEqual({ edits: [], rejectReason: "Cannot rename a keyword" });
    reply = { edits: [{ kind: "text", uri: "file:///w/a.c", edit: { range: range(1, 1), text: "x" } }, { kind: "file", newUri: "file:///w/n.c" }] };
    const edit = await rename.provideRenameEdits(model(), pos, "x", token());
    expect(edit.edits.map((e: any) => [e.resource.toString(), e.textEdit.text])).toEqual([["file:///w/a.c", "x"]]);
    expect(warnings).toEqual(["The rename also creates, renames or deletes 1 file(s); only its text edits were made."]);
  });

  it.each<[string, string, string, unknown[], unknown]>([
    ["formatting", "registerDocumentFormattingEditProvider", "provideDocumentFormattingEdits", [{ tabSize: 2, insertSpaces: true }], [{ range: range(1, 1), text: "  " }]],
    ["rangeFormatting", "registerDocumentRangeFormattingEditProvider", "provideDocumentRangeFormattingEdits", [range(1, 1), { tabSize: 4, insertSpaces: false }], [{ range: range(1, 1), text: "\t" }]],
  ])("%s answers the host's text edits", async (kind, register, method, args, edits) => {
    const { providers, answer, registerKind, asked } = setup();
    answer(`provide.${kind}`, () => [...(edits as unknown[]), { broken: true }]);
    await registerKind(kind, 9);
    expect(await providers.get(register)!.provider[method](model(), ...args, token())).toEqual(edits);
    expect(asked[0]).toEqual([`provide.${kind}`, 9, "file:///w/a%20b.c", ...args]);
  });
});

describe("results that need converting", () => {
  it.each<[string, string, string, unknown[], unknown, unknown]>([
    ["selectionRange", "registerSelectionRangeProvider", "provideSelectionRanges", [[pos]], [[range(2, 4), range(2, 1)]], [[{ range: range(2, 4) }, { range: range(2, 1) }]]],
    ["foldingRange", "registerFoldingRangeProvider", "provideFoldingRanges", [{}], [{ start: 1, end: 4, kind: "comment" }, { start: 5, end: 9 }, { start: "x", end: 2 }],
      [{ start: 1, end: 4, kind: { value: "comment" } }, { start: 5, end: 9 }]],
    ["linkedEditing", "registerLinkedEditingRangeProvider", "provideLinkedEditingRanges", [pos], { ranges: [range(1, 2)], wordPattern: { source: "[a-z]+", flags: "i" } },
      { ranges: [range(1, 2)], wordPattern: /[a-z]+/i }],
    ["linkedEditing", "registerLinkedEditingRangeProvider", "provideLinkedEditingRanges", [pos], { ranges: [], wordPattern: { source: "(", flags: "" } }, { ranges: [], wordPattern: undefined }],
  ])("%s", async (kind, register, method, args, reply, expected) => {
    const { providers, answer, registerKind } = setup();
    answer(`provide.${kind === "selectionRange" ? "selectionRanges" : kind === "foldingRange" ? "foldingRanges" : kind}`, () => reply);
    await registerKind(kind, 1);
    expect(await providers.get(register)!.provider[method](model(), ...args, token())).toEqual(expected);
  });

  it("inlay hints turn part locations into the editor's URIs; semantic tokens become typed arrays with the legend the host gave", async () => {
    const { host, providers, answer, registerKind } = setup();
    answer("provide.inlayHints", () => ({ cacheId: 2, hints: [{ id: 0, position: pos, label: [{ label: "x:", location: { uri: "file:///w/d.h", range: range(1, 1) } }], kind: 2 }, { id: 1, position: pos, label: "y" }] }));
    answer("provide.semanticTokens", (args) => (args[2] ? { resultId: "2", edits: [{ start: 0, deleteCount: 1, data: [7] }] } : { resultId: "1", data: [0, 1, 2, 0, 0] }));
    const released: unknown[] = [];
    host.on("release.semanticTokens", (handle: number, id: string) => void released.push([handle, id]));
    await registerKind("inlayHints", 1);
    await registerKind("semanticTokens", 2, { legend: { tokenTypes: ["variable"], tokenModifiers: [] } });
    const hints = await providers.get("registerInlayHintsProvider")!.provider.provideInlayHints(model(), range(1, 1), token());
    expect(hints.hints[0].label[0].location.uri.toString()).toBe("file:///w/d.h");
    expect(hints.hints[1]).toEqual({ position: pos, label: "y" });
    const semantic = providers.get("registerDocumentSemanticTokensProvider")!.provider;
    expect(semantic.getLegend()).toEqual({ tokenTypes: ["variable"], tokenModifiers: [] });
    const full = await semantic.provideDocumentSemanticTokens(model(), null, token());
    expect(full.data).toEqual(Uint32Array.from([0, 1, 2, 0, 0]));
    const edits = await semantic.provideDocumentSemanticTokens(model(), "1", token());
    expect(edits.edits[0].data).toEqual(Uint32Array.from([7]));
    semantic.releaseDocumentSemanticTokens("1");
    await flush();
    expect(released).toEqual([[2, "1"]]);
  });

  it("code actions send the editor's markers, convert their edits and release their cache", async () => {
    const { host, providers, asked, answer, registerKind } = setup();
    const released: number[] = [];
    host.on("cache.release", (id: number) => void released.push(id));
    answer("provide.codeActions", () => ({ cacheId: 8, actions: [{ id: 0, title: "Fix", kind: "quickfix", edit: { edits: [{ kind: "text", uri: "file:///w/a.c", edit: { range: range(1, 1), text: ";" } }] } }] }));
    await registerKind("codeActions", 4, { providedCodeActionKinds: ["quickfix"] });
    const entry = providers.get("registerCodeActionProvider")!;
    const marker = { ...range(1, 1), severity: 8, message: "missing ;", code: { value: "E1", target: Uri.parse("https://x/e1") } };
    const list = await entry.provider.provideCodeActions(model(), range(1, 1), { markers: [marker], only: "quickfix", trigger: 2 }, token());
    expect(asked[0][4]).toEqual({ only: "quickfix", trigger: 2, markers: [{ ...range(1, 1), severity: 8, message: "missing ;", source: undefined, code: { value: "E1", target: "https://x/e1" } }] });
    expect(list.actions[0]).toMatchObject({ title: "Fix", kind: "quickfix" });
    expect(list.actions[0].edit.edits[0].resource.toString()).toBe("file:///w/a.c");
    list.dispose();
    await flush();
    expect(released).toEqual([8]);
  });

  it("code lenses change when the host says so, and resolve by their id", async () => {
    const { host, providers, asked, answer, registerKind } = setup();
    answer("resolve.codeLens", () => ({ id: "3:0", range: range(1, 1), command: { id: "_zuvo.exthost.command", title: "2 refs" } }));
    await registerKind("codeLens", 6);
    const provider = providers.get("registerCodeLensProvider")!.provider;
    let changed = 0;
    provider.onDidChange(() => changed++);
    host.notify("languages.emitChange", 6);
    host.notify("languages.emitChange", 99);
    await flush();
    expect(changed).toBe(1);
    expect((await provider.resolveCodeLens(model(), { id: "3:0", range: range(1, 1) }, token())).command.title).toBe("2 refs");
    expect(asked).toEqual([["resolve.codeLens", 6, "3:0"]]);
  });
});

describe("toWorkspaceEdit", () => {
  it("keeps text and snippet edits and counts file operations", () => {
    const out = toWorkspaceEdit({ edits: [
      { kind: "snippet", uri: "file:///w/a.c", range: range(1, 1), snippet: "${1:x}" },
      { kind: "file", oldUri: "file:///w/a.c", newUri: "file:///w/b.c" },
      { kind: "other" },
    ] }, editorUri({ Uri } as never));
    expect(out.skippedFileOperations).toBe(1);
    expect(out.edit.edits).toMatchObject([{ textEdit: { text: "${1:x}", insertAsSnippet: true } }]);
  });
});

describe("the document mirror", () => {
  function fakeModels() {
    const listeners = { create: [] as ((m: any) => void)[], dispose: [] as ((m: any) => void)[], language: [] as ((e: any) => void)[] };
    const make = (path: string, scheme = "file") => {
      const changes: ((e: any) => void)[] = [];
      return {
        uri: { scheme, path }, lang: "c",
        getLanguageId() { return this.lang; }, getVersionId: () => 1, getLinesContent: () => ["int x;", ""], getEOL: () => "\n",
        onDidChangeContent: (l: (e: any) => void) => (changes.push(l), { dispose: () => changes.splice(0) }),
        change: (e: any) => changes.forEach((l) => l(e)),
      };
    };
    const existing = [make("/w/open.c")];
    const source = {
      getModels: () => existing,
      onDidCreateModel: (l: any) => (listeners.create.push(l), { dispose() {} }),
      onWillDisposeModel: (l: any) => (listeners.dispose.push(l), { dispose() {} }),
      onDidChangeModelLanguage: (l: any) => (listeners.language.push(l), { dispose() {} }),
    } as unknown as ModelSource;
    return { source, make, existing, listeners };
  }

  it("opens existing and new file models, sends their changes, language (as extensions name it) and close, and skips other schemes", async () => {
    const { workbench, host } = endpointPair();
    const seen: unknown[][] = [];
    for (const m of ["docs.open", "docs.change", "docs.close", "docs.language"]) host.on(m, (...a: unknown[]) => void seen.push([m, ...a.slice(0, -1)]));
    const { source, make, existing, listeners } = fakeModels();
    stops.push(mirrorDocuments(workbench, source, () => false));
    const fresh = make("/w/new #1.c");
    listeners.create.forEach((l) => l(fresh));
    listeners.create.forEach((l) => l(make("inmemory-1", "inmemory")));
    fresh.change({ changes: [{ range: range(1, 1), rangeOffset: 0, rangeLength: 0, text: "a", forceMoveMarkers: false }], versionId: 2 });
    fresh.lang = "shell";
    listeners.language.forEach((l) => l({ model: fresh, oldLanguage: "c" }));
    listeners.dispose.forEach((l) => l(existing[0]));
    await flush();
    expect(seen).toEqual([
      ["docs.open", { uri: "file:///w/open.c", languageId: "c", versionId: 1, lines: ["int x;", ""], eol: "\n", isDirty: false }],
      ["docs.open", { uri: "file:///w/new%20%231.c", languageId: "c", versionId: 1, lines: ["int x;", ""], eol: "\n", isDirty: false }],
      ["docs.change", "file:///w/new%20%231.c", { changes: [{ range: range(1, 1), rangeOffset: 0, rangeLength: 0, text: "a" }], versionId: 2, eol: "\n", isDirty: false }],
      ["docs.language", "file:///w/new%20%231.c", "shellscript"],
      ["docs.close", "file:///w/open.c"],
    ]);
  });
});
