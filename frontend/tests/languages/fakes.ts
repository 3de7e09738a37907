import type { ClientHost, LspTransport } from "../../src/languages/client";
import type { Disposable, DocumentSource, MarkerSink, OpenDocument } from "../../src/languages/documents";
import type { Marker } from "../../src/languages/markers";
import type { ContentChange, ServerCapabilities } from "../../src/languages/protocol";
import { protocolChanges } from "../../src/languages/monacoDocuments";
import type { LspEvent, LspServer } from "../../src/ipc/types";

// A language server and the editor's documents as the client sees them: the server keeps its own copy
// of every open document by applying the changes it is sent, as a real server does.

export const cpp: LspServer = { id: "cpp", name: "C / C++ (clangd)", languages: ["c", "cpp"], command: "/usr/bin/clangd", args: [], installHint: "apt install clangd" };

type Message = { jsonrpc: "2.0"; id?: number | string; method?: string; params?: any; result?: unknown; error?: { code: number; message: string } };

/** Applies protocol changes to a text the way a server does: lines, then UTF-16 characters. */
export function applyChanges(text: string, changes: ContentChange[]): string {
  for (const change of changes) {
    if (!("range" in change)) {
      text = change.text;
      continue;
    }
    const offset = (line: number, character: number) => {
      let at = 0;
      for (let l = 0; l < line; l++) at = text.indexOf("\n", at) + 1;
      return at + character;
    };
    const start = offset(change.range.start.line, change.range.start.character);
    const end = offset(change.range.end.line, change.range.end.character);
    text = text.slice(0, start) + change.text + text.slice(end);
  }
  return text;
}

export class FakeServer implements LspTransport {
  caps: ServerCapabilities = { textDocumentSync: 2 };
  /** Requests the server leaves unanswered. */
  silent = new Set<string>();
  received: Message[] = [];
  texts = new Map<string, string>();
  sessions: number[] = [];
  stopped: number[] = [];
  answers = new Map<string, (params: any) => unknown>();
  private emit: ((event: LspEvent) => void) | null = null;
  private nextSession = 1;
  private waiting = new Map<number | string, (message: Message) => void>();

  async start(_serverId: string, _root: string, onEvent: (event: LspEvent) => void) {
    this.emit = onEvent;
    const session = this.nextSession++;
    this.sessions.push(session);
    return { session, command: "/usr/bin/clangd" };
  }

  async send(_session: number, text: string) {
    const message = JSON.parse(text) as Message;
    this.received.push(message);
    if (message.method === undefined) {
      this.waiting.get(message.id!)?.(message);
      return null;
    }
    const p = message.params;
    if (message.method === "textDocument/didOpen") this.texts.set(p.textDocument.uri, p.textDocument.text);
    if (message.method === "textDocument/didChange") this.texts.set(p.textDocument.uri, applyChanges(this.texts.get(p.textDocument.uri) ?? "", p.contentChanges));
    if (message.method === "textDocument/didClose") this.texts.delete(p.textDocument.uri);
    if (message.id !== undefined && !this.silent.has(message.method)) {
      const answer = this.answers.get(message.method);
      const result = message.method === "initialize" ? { capabilities: this.caps, serverInfo: { name: "clangd", version: "14" } } : answer ? answer(p) : null;
      queueMicrotask(() => this.push({ jsonrpc: "2.0", id: message.id, result }));
    }
    return null;
  }

  async stop(session: number) {
    this.stopped.push(session);
    return null;
  }

  push(message: Message): void {
    this.emit?.({ event: "message", data: JSON.stringify(message) });
  }

  /** A request of the server to the client; resolves with the client's answer. */
  ask(id: number, method: string, params?: unknown): Promise<Message> {
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.push({ jsonrpc: "2.0", id, method, params });
    });
  }

  exit(code: number | null): void {
    this.emit?.({ event: "exit", code });
  }

  methods(): string[] {
    return this.received.map((m) => m.method ?? `answer ${m.id}`);
  }

  of(method: string): any[] {
    return this.received.filter((m) => m.method === method).map((m) => m.params);
  }
}

/** An open document whose edits are reported as the code editor reports them. */
export class FakeDoc implements OpenDocument {
  private ver = 1;
  constructor(
    readonly path: string,
    private lang: string,
    private content: string,
    private readonly source: FakeDocuments,
  ) {}
  languageId() {
    return this.lang;
  }
  version() {
    return this.ver;
  }
  text() {
    return this.content;
  }

  /** Replaces [start, end) of each span (offsets in UTF-16 units of the text before the edit), all in one edit. */
  edit(...spans: [number, number, string][]): void {
    const before = this.content;
    const position = (offset: number) => {
      const head = before.slice(0, offset);
      const line = head.split("\n").length;
      return { line, column: offset - (head.lastIndexOf("\n") + 1) + 1 };
    };
    // The editor reports the changes of one edit from the end of the text to the start.
    const ordered = [...spans].sort((a, b) => b[0] - a[0]);
    const changes = ordered.map(([start, end, text]) => {
      const s = position(start);
      const e = position(end);
      return { range: { startLineNumber: s.line, startColumn: s.column, endLineNumber: e.line, endColumn: e.column }, rangeOffset: start, rangeLength: end - start, text };
    });
    for (const [start, end, text] of ordered) this.content = this.content.slice(0, start) + text + this.content.slice(end);
    this.ver++;
    this.source.changed(this, protocolChanges({ changes, isEolChange: false }, () => this.content));
  }
}

function listeners<T extends unknown[]>() {
  const set = new Set<(...args: T) => void>();
  return {
    add: (l: (...args: T) => void): Disposable => {
      set.add(l);
      return { dispose: () => set.delete(l) };
    },
    fire: (...args: T) => [...set].forEach((l) => l(...args)),
  };
}

export class FakeDocuments implements DocumentSource {
  private docs: FakeDoc[] = [];
  private opened = listeners<[OpenDocument]>();
  private closed = listeners<[OpenDocument]>();
  private changes = listeners<[OpenDocument, ContentChange[]]>();
  private saved = listeners<[OpenDocument]>();
  documents = () => [...this.docs];
  onOpen = this.opened.add;
  onClose = this.closed.add;
  onChange = this.changes.add;
  onSave = this.saved.add;

  open(path: string, lang: string, text: string): FakeDoc {
    const doc = new FakeDoc(path, lang, text, this);
    this.docs.push(doc);
    this.opened.fire(doc);
    return doc;
  }
  close(doc: FakeDoc): void {
    this.docs = this.docs.filter((d) => d !== doc);
    this.closed.fire(doc);
  }
  save(doc: FakeDoc): void {
    this.saved.fire(doc);
  }
  changed(doc: FakeDoc, changes: ContentChange[]): void {
    this.changes.fire(doc, changes);
  }
}

export class FakeMarkers implements MarkerSink {
  /** owner → path → markers on the open document. */
  shown = new Map<string, Map<string, Marker[]>>();
  set(owner: string, path: string, markers: Marker[]) {
    if (!this.shown.has(owner)) this.shown.set(owner, new Map());
    this.shown.get(owner)!.set(path, markers);
  }
  clear(owner: string) {
    this.shown.delete(owner);
  }
}

export function fakeHost(server: FakeServer, documents = new FakeDocuments()) {
  const log: string[] = [];
  const toasts: [string, string][] = [];
  const markers = new FakeMarkers();
  const features: string[] = [];
  const host: ClientHost & { tracing(): boolean } = {
    transport: server,
    documents,
    markers,
    log: (line) => log.push(line),
    tracing: () => false,
    toast: (kind, message) => toasts.push([kind, message]),
    applyEdit: async () => true,
    features: (client) => {
      features.push(`registered ${client.server.id}`);
      return { dispose: () => features.push(`removed ${client.server.id}`) };
    },
  };
  return { host, documents, markers, log, toasts, features };
}

/** Lets queued answers and sends settle. */
export const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
};
