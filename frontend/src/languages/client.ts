import { baseName, isInside } from "../base/pathKeys";
import { clearOwnerProblems, setOwnerProblems } from "../documents/problems";
import { errorMessage } from "../ipc/errors";
import type { LspEvent, LspServer, LspStarted } from "../ipc/types";
import type { Disposable, DocumentSource, MarkerSink, OpenDocument } from "./documents";
import { fileUri, uriPath } from "../base/fileUri";
import { JsonRpcEndpoint, RpcError, type RequestOptions } from "./jsonRpc";
import { markerOf, problemOf, type Marker } from "./markers";
import { CLIENT_CAPABILITIES, syncKind, TextDocumentSyncKind, wantsSave, type Diagnostic, type ServerCapabilities, type WorkspaceEdit } from "./protocol";

// One language server for one root: its session in the back end, the JSON-RPC endpoint over it,
// the documents it was told about, and the diagnostics it published.

export type ClientState = "starting" | "running" | "stopped" | "failed";

export const INITIALIZE_TIMEOUT_MS = 60_000;
export const SHUTDOWN_TIMEOUT_MS = 3_000;

export interface LspTransport {
  start(serverId: string, root: string, onEvent: (event: LspEvent) => void): Promise<LspStarted>;
  send(session: number, message: string): Promise<unknown>;
  stop(session: number): Promise<unknown>;
}

/** What the client is given by the workbench (or a test). */
export interface ClientHost {
  transport: LspTransport;
  documents: DocumentSource;
  markers: MarkerSink;
  log(line: string): void;
  tracing(): boolean;
  toast(kind: "error" | "warning", message: string): void;
  /** Applies the text edits of a workspace edit; answers whether all were applied. */
  applyEdit(edit: WorkspaceEdit, client: LanguageClient): Promise<boolean>;
  /** The editor's providers for this running client. */
  features(client: LanguageClient): Disposable;
}

const REACT_IDS: Record<string, string> = { ".tsx": "typescriptreact", ".jsx": "javascriptreact" };

export function protocolLanguageId(doc: OpenDocument): string {
  const name = baseName(doc.path);
  const dot = name.lastIndexOf(".");
  return (dot > 0 && REACT_IDS[name.slice(dot)]) || doc.languageId();
}

export class LanguageClient {
  state: ClientState = "starting";
  message: string | null = null;
  caps: ServerCapabilities = {};
  serverInfo: { name: string; version?: string } | null = null;
  session: number | null = null;
  readonly owner: string;
  private readonly rpc: JsonRpcEndpoint;
  /** Open documents the server was told about, by path, with the version it knows. */
  private readonly opened = new Map<string, OpenDocument>();
  /** The last markers per path, so a document opened later gets its diagnostics. */
  private readonly diagnostics = new Map<string, Marker[]>();
  private readonly hooks: Disposable[] = [];
  private readonly stateListeners = new Set<(client: LanguageClient) => void>();
  private stopping = false;

  constructor(
    readonly server: LspServer,
    readonly root: string,
    private readonly host: ClientHost,
  ) {
    this.owner = `lsp:${server.id}`;
    this.rpc = new JsonRpcEndpoint(
      (text) => (this.session === null ? Promise.reject(new RpcError(-32099, "connection closed")) : host.transport.send(this.session, text)),
      (line) => host.tracing() && host.log(line),
      (line) => host.log(line),
    );
    this.registerHandlers();
  }

  onStateChange(listener: (client: LanguageClient) => void): () => void {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  request<T>(method: string, params: unknown, options?: RequestOptions): Promise<T> {
    return this.rpc.request<T>(method, params, options);
  }

  notify(method: string, params: unknown): Promise<void> {
    return this.rpc.notify(method, params).catch(() => undefined);
  }

  /** A document this server is told about: a file of one of its languages inside the root. */
  handles(doc: OpenDocument): boolean {
    return this.server.languages.includes(doc.languageId()) && isInside(doc.path, this.root);
  }

  /** The markers the server last published for a file. */
  markersOf(path: string): readonly Marker[] {
    return this.diagnostics.get(path) ?? [];
  }

  isOpen(path: string): boolean {
    return this.opened.has(path);
  }

  async start(): Promise<void> {
    try {
      const started = await this.host.transport.start(this.server.id, this.root, (event) => this.onEvent(event));
      this.session = started.session;
      this.host.log(`[zuvo] started ${started.command}`);
      if (this.stopping) {
        await this.host.transport.stop(started.session).catch(() => undefined);
        return;
      }
      const answer = await this.rpc.request<{ capabilities?: ServerCapabilities; serverInfo?: { name: string; version?: string } }>(
        "initialize",
        {
          processId: null,
          clientInfo: { name: "ZUVOFORGE" },
          rootUri: fileUri(this.root),
          rootPath: this.root,
          workspaceFolders: [{ uri: fileUri(this.root), name: baseName(this.root) }],
          initializationOptions: {},
          capabilities: CLIENT_CAPABILITIES,
        },
        { timeoutMs: INITIALIZE_TIMEOUT_MS },
      );
      if (this.stopping) return;
      this.caps = answer?.capabilities ?? {};
      this.serverInfo = answer?.serverInfo ?? null;
      await this.rpc.notify("initialized", {});
      this.followDocuments();
      this.hooks.push(this.host.features(this));
      this.setState("running", null);
    } catch (error) {
      if (this.stopping) return;
      this.fail(errorMessage(error));
    }
  }

  /** Ends the server politely when it runs, then ends its session and forgets what it reported. */
  async stop(): Promise<void> {
    if (this.stopping) return;
    this.stopping = true;
    const wasRunning = this.state === "running";
    this.setState("stopped", null);
    if (wasRunning && !this.rpc.closed) {
      try {
        await this.rpc.request("shutdown", undefined, { timeoutMs: SHUTDOWN_TIMEOUT_MS });
        await this.rpc.notify("exit");
      } catch {
        // A server that does not answer is ended by the session stop below.
      }
    }
    this.dispose();
  }

  private fail(message: string): void {
    this.setState("failed", message);
    this.dispose();
  }

  private dispose(): void {
    for (const hook of this.hooks.splice(0)) hook.dispose();
    this.host.markers.clear(this.owner);
    clearOwnerProblems(this.owner);
    this.diagnostics.clear();
    this.opened.clear();
    this.rpc.close("connection closed");
    if (this.session !== null) void this.host.transport.stop(this.session).catch(() => undefined);
  }

  private setState(state: ClientState, message: string | null): void {
    this.state = state;
    this.message = message;
    for (const listener of [...this.stateListeners]) listener(this);
  }

  private onEvent(event: LspEvent): void {
    if (event.event === "message") this.rpc.receive(event.data);
    else if (event.event === "log") this.host.log(event.data);
    else if (event.event === "exit") {
      this.rpc.close("language server exited");
      this.host.log(`[zuvo] exited${event.code === null ? "" : ` with code ${event.code}`}`);
      if (!this.stopping) {
        this.stopping = true;
        this.fail(`exited${event.code === null ? "" : ` with code ${event.code}`}`);
      }
    }
  }

  private registerHandlers(): void {
    const name = () => this.serverInfo?.name ?? this.server.name;
    this.rpc.onNotification("textDocument/publishDiagnostics", (params) => this.publish(params as { uri: string; diagnostics: Diagnostic[] }));
    this.rpc.onNotification("window/logMessage", (params) => this.host.log(String((params as { message?: unknown })?.message ?? "")));
    this.rpc.onNotification("window/showMessage", (params) => {
      const { type, message } = (params ?? {}) as { type?: number; message?: string };
      this.host.log(String(message ?? ""));
      if (type === 1 || type === 2) this.host.toast(type === 1 ? "error" : "warning", `${name()}: ${message ?? ""}`);
    });
    this.rpc.onNotification("$/progress", () => undefined);
    this.rpc.onRequest("workspace/configuration", (params) => ((params as { items?: unknown[] })?.items ?? []).map(() => null));
    this.rpc.onRequest("workspace/workspaceFolders", () => [{ uri: fileUri(this.root), name: baseName(this.root) }]);
    for (const method of ["client/registerCapability", "client/unregisterCapability", "window/workDoneProgress/create"]) this.rpc.onRequest(method, () => null);
    this.rpc.onRequest("window/showMessageRequest", (params) => {
      this.host.log(String((params as { message?: unknown })?.message ?? ""));
      return null;
    });
    this.rpc.onRequest("workspace/applyEdit", async (params) => ({ applied: await this.host.applyEdit((params as { edit: WorkspaceEdit }).edit, this) }));
  }

  private publish(params: { uri: string; diagnostics: Diagnostic[] }): void {
    const path = typeof params?.uri === "string" ? uriPath(params.uri) : null;
    if (path === null || !Array.isArray(params.diagnostics)) return;
    const name = this.serverInfo?.name ?? this.server.name;
    const markers = params.diagnostics.map((d) => markerOf(d, name));
    if (markers.length === 0) this.diagnostics.delete(path);
    else this.diagnostics.set(path, markers);
    setOwnerProblems(this.owner, path, markers.map((m) => problemOf(path, m)));
    this.host.markers.set(this.owner, path, markers);
  }

  private followDocuments(): void {
    const docs = this.host.documents;
    for (const doc of docs.documents()) this.open(doc);
    this.hooks.push(
      docs.onOpen((doc) => this.open(doc)),
      docs.onClose((doc) => {
        if (this.opened.get(doc.path) !== doc) return;
        this.opened.delete(doc.path);
        void this.notify("textDocument/didClose", { textDocument: { uri: fileUri(doc.path) } });
      }),
      docs.onChange((doc, changes) => {
        if (this.opened.get(doc.path) !== doc) return;
        const kind = syncKind(this.caps);
        const textDocument = { uri: fileUri(doc.path), version: doc.version() };
        if (kind === TextDocumentSyncKind.Incremental) void this.notify("textDocument/didChange", { textDocument, contentChanges: changes });
        else if (kind === TextDocumentSyncKind.Full) void this.notify("textDocument/didChange", { textDocument, contentChanges: [{ text: doc.text() }] });
      }),
      docs.onSave((doc) => {
        if (this.opened.get(doc.path) === doc && wantsSave(this.caps)) void this.notify("textDocument/didSave", { textDocument: { uri: fileUri(doc.path) } });
      }),
    );
  }

  private open(doc: OpenDocument): void {
    if (!this.handles(doc) || this.opened.has(doc.path)) return;
    this.opened.set(doc.path, doc);
    void this.notify("textDocument/didOpen", {
      textDocument: { uri: fileUri(doc.path), languageId: protocolLanguageId(doc), version: doc.version(), text: doc.text() },
    });
    const waiting = this.diagnostics.get(doc.path);
    if (waiting) this.host.markers.set(this.owner, doc.path, waiting);
  }
}
