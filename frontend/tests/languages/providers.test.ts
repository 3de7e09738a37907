import { describe, expect, it } from "vitest";
import { LanguageClient } from "../../src/languages/client";
import { registerFeatures } from "../../src/languages/providers";
import { cpp, FakeServer, fakeHost, settle } from "./fakes";

// The editor's providers of a running client, driven as the code editor drives them, against a fake
// server: what they ask, and what the editor gets back.

const ROOT = "/w/proj";
const FILE = `${ROOT}/main.c`;

function fakeMonaco() {
  const providers: Record<string, any> = {};
  const register = (kind: string) => (_language: string, provider: unknown) => {
    providers[kind] = provider;
    return { dispose: () => delete providers[kind] };
  };
  const monaco = {
    languages: {
      CompletionItemKind: { Method: 0, Function: 1, Field: 3, Variable: 4, Text: 18, Snippet: 27 },
      CompletionItemInsertTextRule: { InsertAsSnippet: 4 },
      CompletionItemTag: { Deprecated: 1 },
      registerCompletionItemProvider: register("completion"),
      registerHoverProvider: register("hover"),
      registerRenameProvider: register("rename"),
    },
    editor: { registerCommand: () => ({ dispose: () => undefined }) },
    Uri: { file: (path: string) => ({ scheme: "file", path }) },
    MarkerSeverity: { Error: 8, Warning: 4, Info: 2, Hint: 1 },
  };
  return { monaco: monaco as never, providers };
}

const model = {
  uri: { scheme: "file", path: FILE },
  getWordUntilPosition: () => ({ word: "p", startColumn: 3, endColumn: 4 }),
  getWordAtPosition: () => ({ word: "point", startColumn: 8, endColumn: 13 }),
  getValueInRange: () => "point",
};
const position = { lineNumber: 5, column: 4 };

function token() {
  let cancel = () => undefined as void;
  return { token: { isCancellationRequested: false, onCancellationRequested: (listener: () => void) => (cancel = listener) }, cancel: () => cancel() };
}

async function running(caps: FakeServer["caps"]) {
  const server = new FakeServer();
  server.caps = { textDocumentSync: 2, ...caps };
  const env = fakeHost(server);
  const { monaco, providers } = fakeMonaco();
  const warnings: string[] = [];
  env.host.features = (client) => registerFeatures(monaco, client, (w) => warnings.push(w));
  env.documents.open(FILE, "c", "struct point p;\n");
  const client = new LanguageClient(cpp, ROOT, env.host);
  await client.start();
  await settle();
  return { server, providers, warnings, client };
}

const range = (line: number, from: number, to: number) => ({ start: { line, character: from }, end: { line, character: to } });

describe("completion", () => {
  it("asks with the trigger and converts items: edits, snippets, kinds, details, deprecation and the word before the cursor", async () => {
    const { server, providers } = await running({ completionProvider: { triggerCharacters: ["."] } });
    expect(providers.completion.triggerCharacters).toEqual(["."]);
    server.answers.set("textDocument/completion", () => ({
      isIncomplete: true,
      items: [
        { label: "xcoord", kind: 5, textEdit: { insert: range(4, 4, 5), replace: range(4, 4, 7), newText: "xcoord" } },
        { label: "printf", kind: 3, insertText: "printf(${1})", insertTextFormat: 2, labelDetails: { detail: "(const char *, ...)" }, deprecated: true },
        { label: "plain", documentation: { kind: "markdown", value: "**doc**" } },
      ],
    }));
    const answer = await providers.completion.provideCompletionItems(model, position, { triggerKind: 1, triggerCharacter: "." }, token().token);

    expect(server.of("textDocument/completion")).toEqual([{ textDocument: { uri: "file:///w/proj/main.c" }, position: { line: 4, character: 3 }, context: { triggerKind: 2, triggerCharacter: "." } }]);
    expect(answer.incomplete).toBe(true);
    const [field, fn, plain] = answer.suggestions;
    expect(field).toMatchObject({ label: "xcoord", kind: 3, insertText: "xcoord", range: { insert: { startLineNumber: 5, startColumn: 5, endColumn: 6 }, replace: { endColumn: 8 } } });
    expect(fn).toMatchObject({ label: { label: "printf", detail: "(const char *, ...)" }, kind: 1, insertText: "printf(${1})", insertTextRules: 4, tags: [1] });
    expect(plain).toMatchObject({ label: "plain", kind: 18, insertText: "plain", documentation: { value: "**doc**" }, range: { startLineNumber: 5, startColumn: 3, endLineNumber: 5, endColumn: 4 } });
  });

  it("passes the editor's cancellation on to the server and gives the editor nothing", async () => {
    const { server, providers } = await running({ completionProvider: {} });
    server.silent.add("textDocument/completion");
    const { token: t, cancel } = token();
    const answer = providers.completion.provideCompletionItems(model, position, { triggerKind: 0 }, t);
    await settle();
    cancel();
    expect(await answer).toBeUndefined();
    await settle();
    const [request] = server.received.filter((m) => m.method === "textDocument/completion");
    expect(server.of("$/cancelRequest")).toEqual([{ id: request.id }]);
  });

  it("resolves an item's details and documentation when the server offers it", async () => {
    const { server, providers } = await running({ completionProvider: { resolveProvider: true } });
    server.answers.set("textDocument/completion", () => [{ label: "xcoord", data: 7 }]);
    server.answers.set("completionItem/resolve", (item) => ({ ...item, detail: "int", documentation: "the x" }));
    const { suggestions } = await providers.completion.provideCompletionItems(model, position, { triggerKind: 0 }, token().token);
    const resolved = await providers.completion.resolveCompletionItem(suggestions[0], token().token);
    expect(server.of("completionItem/resolve")).toEqual([{ label: "xcoord", data: 7 }]);
    expect(resolved).toMatchObject({ label: "xcoord", detail: "int", documentation: "the x" });
  });
});

describe("rename", () => {
  it("prepares with the server: a range, the word for default behaviour, a refusal for no answer", async () => {
    const { server, providers } = await running({ renameProvider: { prepareProvider: true } });
    const answers: unknown[] = [{ range: range(0, 7, 12), placeholder: "point" }, { defaultBehavior: true }, null];
    server.answers.set("textDocument/prepareRename", () => answers.shift());
    const prepare = () => providers.rename.resolveRenameLocation(model, position, token().token);
    expect(await prepare()).toEqual({ range: { startLineNumber: 1, startColumn: 8, endLineNumber: 1, endColumn: 13 }, text: "point" });
    expect(await prepare()).toEqual({ range: { startLineNumber: 5, startColumn: 8, endLineNumber: 5, endColumn: 13 }, text: "point" });
    expect(await prepare()).toMatchObject({ rejectReason: "This element cannot be renamed." });
  });

  it("applies only text edits inside the root and warns of skipped file operations", async () => {
    const { server, providers, warnings } = await running({ renameProvider: true });
    server.answers.set("textDocument/rename", () => ({
      documentChanges: [
        { textDocument: { uri: "file:///w/proj/main.c", version: 1 }, edits: [{ range: range(0, 7, 12), newText: "pt" }] },
        { kind: "create", uri: "file:///w/proj/new.c" },
        { textDocument: { uri: "file:///tmp/elsewhere.c", version: 1 }, edits: [{ range: range(0, 0, 1), newText: "x" }] },
      ],
    }));
    const edit = await providers.rename.provideRenameEdits(model, position, "pt", token().token);
    expect(edit.edits).toEqual([{ resource: { scheme: "file", path: FILE }, textEdit: { range: { startLineNumber: 1, startColumn: 8, endLineNumber: 1, endColumn: 13 }, text: "pt" }, versionId: undefined }]);
    expect(warnings).toEqual(["clangd: 1 file create/rename/delete operation(s) were skipped."]);
  });
});
