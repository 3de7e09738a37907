import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageClient } from "../../src/languages/client";
import { clearOwnerProblems, problemsStore } from "../../src/documents/problems";
import { cpp, FakeServer, fakeHost, settle } from "./fakes";

// A client against a fake server: what it sends, what it does with what the server sends, and how
// it ends.

const ROOT = "/w/proj";

async function running(caps?: FakeServer["caps"]) {
  const server = new FakeServer();
  if (caps) server.caps = caps;
  const env = fakeHost(server);
  const client = new LanguageClient(cpp, ROOT, env.host);
  await client.start();
  return { server, client, ...env };
}

const listed = () => problemsStore.get().problems.map((p) => `${p.severity} ${p.path}:${p.line}:${p.column} ${p.message} (${p.source})`);

afterEach(() => {
  clearOwnerProblems("lsp:cpp");
  vi.useRealTimers();
});

describe("starting and documents", () => {
  it("initialises with the root and the client's capabilities, then opens only the documents it handles", async () => {
    const server = new FakeServer();
    const env = fakeHost(server);
    env.documents.open(`${ROOT}/main.c`, "c", "int main(){}");
    env.documents.open(`${ROOT}/notes.py`, "python", "x = 1");
    env.documents.open("/w/other/lib.c", "c", "int f;");
    env.documents.open(`${ROOT}/a b/ü.cpp`, "cpp", "");
    const client = new LanguageClient(cpp, ROOT, env.host);
    await client.start();
    await settle();

    expect(client.state).toBe("running");
    expect(client.serverInfo).toEqual({ name: "clangd", version: "14" });
    const [init] = server.of("initialize");
    expect(init).toMatchObject({ processId: null, clientInfo: { name: "ZUVOFORGE" }, rootUri: "file:///w/proj", rootPath: ROOT, workspaceFolders: [{ uri: "file:///w/proj", name: "proj" }] });
    expect(init.capabilities.general.positionEncodings).toEqual(["utf-16"]);
    expect(server.methods().slice(0, 2)).toEqual(["initialize", "initialized"]);
    expect(server.of("textDocument/didOpen").map((p) => [p.textDocument.uri, p.textDocument.languageId, p.textDocument.version])).toEqual([
      ["file:///w/proj/main.c", "c", 1],
      ["file:///w/proj/a%20b/%C3%BC.cpp", "cpp", 1],
    ]);
    expect(env.features).toEqual(["registered cpp"]);
    expect(env.log).toEqual(["[zuvo] started /usr/bin/clangd"]);
  });

  it("keeps the server's copy equal to the editor's through incremental edits, multi-byte text included", async () => {
    const { server, documents } = await running({ textDocumentSync: { openClose: true, change: 2 } });
    const doc = documents.open(`${ROOT}/u.c`, "c", "// héllo 😀 wörld\nint x = 1;\n");
    const uri = "file:///w/proj/u.c";
    doc.edit([doc.text().indexOf("😀") + 2, doc.text().indexOf("😀") + 2, "!"]); // after the surrogate pair
    doc.edit([3, 8, "hi"], [doc.text().indexOf("x"), doc.text().indexOf("x") + 1, "yy"]); // two changes in one edit
    doc.edit([doc.text().indexOf("wörld"), doc.text().indexOf("int") + 3, "𝔘\nlong"]); // across a line end
    await settle();

    const changes = server.of("textDocument/didChange");
    expect(changes.map((c) => c.textDocument.version)).toEqual([2, 3, 4]);
    expect(changes[0].contentChanges).toEqual([{ range: { start: { line: 0, character: 11 }, end: { line: 0, character: 11 } }, rangeLength: 0, text: "!" }]);
    expect(server.texts.get(uri)).toBe(doc.text());
    expect(doc.text()).toBe("// hi 😀! 𝔘\nlong yy = 1;\n");
  });

  it("sends the whole text to a full-sync server, nothing to one without sync, and saves only when asked", async () => {
    for (const [sync, expected] of [
      [{ change: 1, save: { includeText: false } }, { changes: [[{ text: "abc!" }]], saves: 1 }],
      [{ change: 0 }, { changes: [], saves: 0 }],
      [1, { changes: [[{ text: "abc!" }]], saves: 0 }],
    ] as const) {
      const { server, documents } = await running({ textDocumentSync: sync });
      const doc = documents.open(`${ROOT}/f.c`, "c", "abc");
      doc.edit([3, 3, "!"]);
      documents.save(doc);
      await settle();
      expect(server.of("textDocument/didChange").map((c) => c.contentChanges)).toEqual(expected.changes);
      expect(server.of("textDocument/didSave")).toHaveLength(expected.saves);
    }
  });

  it("closes documents, and forgets a closed one's later edits", async () => {
    const { server, documents } = await running();
    const doc = documents.open(`${ROOT}/f.c`, "c", "abc");
    documents.close(doc);
    doc.edit([0, 0, "x"]);
    await settle();
    expect(server.of("textDocument/didClose")).toEqual([{ textDocument: { uri: "file:///w/proj/f.c" } }]);
    expect(server.of("textDocument/didChange")).toEqual([]);
  });
});

describe("diagnostics", () => {
  const diagnostic = (line: number, character: number, message: string, severity?: number, extra: object = {}) => ({
    range: { start: { line, character }, end: { line, character: character + 1 } },
    message,
    ...(severity === undefined ? {} : { severity }),
    ...extra,
  });

  it("lists a file's diagnostics under the server's owner, also for files no editor has open, and clears them on stop", async () => {
    const { server, client, markers, documents } = await running();
    documents.open(`${ROOT}/open.c`, "c", "int 😀x;");
    server.push({ jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { uri: "file:///w/proj/open.c", diagnostics: [diagnostic(0, 6, "unknown type", 1, { source: "clang", code: 12 })] } });
    server.push({ jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { uri: "file:///w/proj/closed.c", diagnostics: [diagnostic(4, 0, "unused", 2), diagnostic(1, 2, "note", 3), diagnostic(2, 0, "odd", 9)] } });
    await settle();

    expect(listed()).toEqual([
      "error /w/proj/closed.c:3:1 odd (clangd)",
      "error /w/proj/open.c:1:7 unknown type (clang)",
      "warning /w/proj/closed.c:5:1 unused (clangd)",
      "other /w/proj/closed.c:2:3 note (clangd)",
    ]);
    expect(markers.shown.get("lsp:cpp")?.get("/w/proj/open.c")).toEqual([
      { severity: "error", message: "unknown type", source: "clang", code: "12", startLine: 1, startColumn: 7, endLine: 1, endColumn: 8, tags: [] },
    ]);

    server.push({ jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { uri: "file:///w/proj/closed.c", diagnostics: [] } });
    await settle();
    expect(listed()).toEqual(["error /w/proj/open.c:1:7 unknown type (clang)"]);

    const stopping = client.stop();
    await settle();
    await stopping;
    expect(listed()).toEqual([]);
    expect(markers.shown.has("lsp:cpp")).toBe(false);
    expect(server.methods().slice(-2)).toEqual(["shutdown", "exit"]);
    expect(server.stopped).toEqual([1]);
  });

  it("puts diagnostics that came before a document opened on it when it opens", async () => {
    const { server, markers, documents } = await running();
    server.push({ jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { uri: "file:///w/proj/later.c", diagnostics: [diagnostic(0, 0, "late", 1, { tags: [1, 2] })] } });
    await settle();
    markers.clear("lsp:cpp"); // nothing was open to show them
    documents.open(`${ROOT}/later.c`, "c", "x");
    expect(markers.shown.get("lsp:cpp")?.get("/w/proj/later.c")?.map((m) => [m.message, m.tags])).toEqual([["late", ["unnecessary", "deprecated"]]]);
  });
});

describe("what the server asks and says", () => {
  it("answers configuration with nulls, folders with the root, unknown methods with an error, and applies edits", async () => {
    const { server, host } = await running();
    const edits: unknown[] = [];
    host.applyEdit = async (edit) => {
      edits.push(edit);
      return true;
    };
    expect((await server.ask(100, "workspace/configuration", { items: [{ section: "a" }, { section: "b" }] })).result).toEqual([null, null]);
    expect((await server.ask(101, "workspace/workspaceFolders")).result).toEqual([{ uri: "file:///w/proj", name: "proj" }]);
    expect((await server.ask(102, "client/registerCapability", { registrations: [] })).result).toBeNull();
    expect((await server.ask(103, "x/unknown")).error).toEqual({ code: -32601, message: "Unhandled method x/unknown" });
    const edit = { changes: { "file:///w/proj/f.c": [] } };
    expect((await server.ask(104, "workspace/applyEdit", { edit })).result).toEqual({ applied: true });
    expect(edits).toEqual([edit]);
  });

  it("logs log messages and shows errors and warnings as toasts named after the server", async () => {
    const { server, log, toasts } = await running();
    server.push({ jsonrpc: "2.0", method: "window/logMessage", params: { type: 4, message: "indexing" } });
    for (const type of [1, 2, 3]) server.push({ jsonrpc: "2.0", method: "window/showMessage", params: { type, message: `m${type}` } });
    await settle();
    expect(log.slice(1)).toEqual(["indexing", "m1", "m2", "m3"]);
    expect(toasts).toEqual([["error", "clangd: m1"], ["warning", "clangd: m2"]]);
  });
});

describe("ending", () => {
  it("a server that exits fails its client with the code, fails waiting requests and drops its problems", async () => {
    const { server, client, features, log } = await running();
    server.silent.add("textDocument/hover");
    server.push({ jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { uri: "file:///w/proj/a.c", diagnostics: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } }, message: "e" }] } });
    await settle();
    const waiting = client.request("textDocument/hover", {});
    const states: string[] = [];
    client.onStateChange((c) => states.push(`${c.state}: ${c.message}`));
    server.exit(3);
    await expect(waiting).rejects.toThrow("language server exited");
    expect(states).toEqual(["failed: exited with code 3"]);
    expect(listed()).toEqual([]);
    expect(features).toEqual(["registered cpp", "removed cpp"]);
    expect(log).toContain("[zuvo] exited with code 3");
    await expect(client.request("textDocument/hover", {})).rejects.toThrow("connection closed");
  });

  it("a server that never answers initialize fails the start after the time-out and its session is stopped", async () => {
    vi.useFakeTimers();
    const server = new FakeServer();
    server.silent.add("initialize");
    const env = fakeHost(server);
    const client = new LanguageClient(cpp, ROOT, env.host);
    const starting = client.start();
    await vi.advanceTimersByTimeAsync(60_000);
    await starting;
    expect(client.state).toBe("failed");
    expect(client.message).toBe("initialize timed out after 60000 ms");
    expect(server.stopped).toEqual([1]);
  });

  it("a start the back end refuses fails with the back end's words and registers nothing", async () => {
    const server = new FakeServer();
    const refusal = { kind: "Conflict", message: "This folder is in Restricted Mode, so language servers do not start. Trust the folder to start them (Workspace: Manage Trust)." };
    server.start = () => Promise.reject(refusal);
    const env = fakeHost(server);
    const client = new LanguageClient(cpp, ROOT, env.host);
    await client.start();
    expect([client.state, client.message]).toEqual(["failed", refusal.message]);
    expect(env.features).toEqual([]);
    expect(server.stopped).toEqual([]);
  });

  it("a stop before the session answers ends the session as soon as it exists", async () => {
    const server = new FakeServer();
    const env = fakeHost(server);
    const client = new LanguageClient(cpp, ROOT, env.host);
    const starting = client.start();
    await client.stop();
    await starting;
    await settle();
    expect(client.state).toBe("stopped");
    expect(server.stopped).toEqual([1]);
    expect(server.of("initialize")).toEqual([]);
  });
});
