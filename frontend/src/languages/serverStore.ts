import { errorMessage } from "../ipc/errors";
import type { LspServer } from "../ipc/types";
import { createStore, useStore } from "../store/store";
import { LanguageClient, type ClientHost } from "./client";
import type { Disposable, OpenDocument } from "./documents";
import { capabilityNames } from "./protocol";
import { isInside } from "../base/pathKeys";

// Which language servers the open folder has and what each is doing. The store starts a server when
// a document of its language inside the root opens, and only where the setting, the folder's trust
// and the Extensions view allow it.

export type ServerState = "idle" | "starting" | "running" | "stopped" | "failed" | "missing" | "disabled";

export interface ServerEntry {
  server: LspServer;
  state: ServerState;
  message: string | null;
  startupMs: number | null;
  serverInfo: { name: string; version?: string } | null;
  capabilities: string[];
}

export interface LanguageServersState {
  root: string | null;
  servers: Readonly<Record<string, ServerEntry>>;
}

export const RESTRICTED_MESSAGE = "Restricted Mode: language servers start only in a trusted folder (Workspace: Manage Trust).";
export const DISABLED_MESSAGE = "Disabled in Extensions.";
/** The log channel of the store's own problems. */
export const STORE_CHANNEL = "zuvo";

/** What the store is given by the workbench (or a test). */
export interface ServersHost extends Omit<ClientHost, "log"> {
  servers(): Promise<LspServer[]>;
  enabled(): boolean;
  trusted(root: string): Promise<boolean>;
  disabled(serverId: string): boolean;
  log(channel: string, name: string, line: string): void;
  /** The store's view of a server changed (the output pane shows its state). */
  changed?(entry: ServerEntry): void;
  /** Makes `documents`, `markers` and `features` usable; called before the first document is offered. */
  ready?(): Promise<void>;
}

export const languageServers = createStore<LanguageServersState>({ root: null, servers: {} });

export function useLanguageServers<S>(select: (s: LanguageServersState) => S): S {
  return useStore(languageServers, select);
}

/** The first server that handles a language. */
export function serverForLanguage(servers: Readonly<Record<string, ServerEntry>>, languageId: string): ServerEntry | null {
  return Object.values(servers).find((e) => e.server.languages.includes(languageId)) ?? null;
}

let host: ServersHost | null = null;
const clients = new Map<string, LanguageClient>();
let documentHook: Disposable | null = null;
let generation = 0;

export function setServersHost(next: ServersHost | null): void {
  host = next;
}

function patch(id: string, change: Partial<ServerEntry>): void {
  const entry = languageServers.get().servers[id];
  if (!entry) return;
  const next = { ...entry, ...change };
  languageServers.set((s) => ({ ...s, servers: { ...s.servers, [id]: next } }));
  host?.changed?.(next);
}

function stopClient(id: string): Promise<void> {
  const client = clients.get(id);
  clients.delete(id);
  return client ? client.stop() : Promise.resolve();
}

export async function stopAll(): Promise<void> {
  documentHook?.dispose();
  documentHook = null;
  await Promise.all([...clients.keys()].map(stopClient));
}

/** A fresh start for the workspace's first root (or none): every server stopped, then offered again. */
export async function reset(root: string | null): Promise<void> {
  const mine = ++generation;
  await stopAll();
  if (mine !== generation) return;
  languageServers.set({ root, servers: {} });
  if (root === null || !host) return;
  const h = host;
  let servers: LspServer[];
  try {
    servers = await h.servers();
  } catch (error) {
    if (mine !== generation) return;
    h.log(STORE_CHANNEL, "Language Servers", `could not list language servers: ${errorMessage(error)}`);
    return;
  }
  const enabled = h.enabled();
  const trusted = await h.trusted(root);
  if (mine !== generation) return;
  const entries: Record<string, ServerEntry> = {};
  for (const server of servers) {
    const [state, message] = initialState(server, enabled, trusted, h.disabled(server.id));
    entries[server.id] = { server, state, message, startupMs: null, serverInfo: null, capabilities: [] };
  }
  languageServers.set({ root, servers: entries });
  for (const entry of Object.values(entries)) h.changed?.(entry);
  await offerDocuments(mine);
}

/** Offers the open documents and those opened later, once some server waits for them. */
async function offerDocuments(mine: number): Promise<void> {
  if (!host || !Object.values(languageServers.get().servers).some((e) => e.state === "idle")) return;
  const h = host;
  await h.ready?.();
  if (mine !== generation) return;
  for (const doc of h.documents.documents()) offer(doc);
  documentHook ??= h.documents.onOpen(offer);
}

function initialState(server: LspServer, enabled: boolean, trusted: boolean, disabled: boolean): [ServerState, string | null] {
  if (!enabled) return ["disabled", null];
  if (!trusted) return ["disabled", RESTRICTED_MESSAGE];
  if (disabled) return ["disabled", DISABLED_MESSAGE];
  return server.command === null ? ["missing", server.installHint] : ["idle", null];
}

/** A document inside the root starts every idle server of its language. */
function offer(doc: OpenDocument): void {
  const { root, servers } = languageServers.get();
  if (root === null || !isInside(doc.path, root)) return;
  for (const entry of Object.values(servers)) if (entry.state === "idle" && entry.server.languages.includes(doc.languageId())) start(entry.server, root);
}

function start(server: LspServer, root: string): void {
  if (!host) return;
  const h = host;
  const client = new LanguageClient(server, root, { ...h, log: (line) => h.log(server.id, server.name, line) });
  clients.set(server.id, client);
  const startedAt = performance.now();
  patch(server.id, { state: "starting", message: null });
  client.onStateChange((c) => {
    if (clients.get(server.id) !== c) return;
    if (c.state === "running")
      patch(server.id, { state: "running", message: null, startupMs: Math.round(performance.now() - startedAt), serverInfo: c.serverInfo, capabilities: capabilityNames(c.caps) });
    else {
      if (c.state === "failed") clients.delete(server.id);
      patch(server.id, { state: c.state, message: c.message });
    }
  });
  void client.start();
}

/** Stops a server and starts it again when it has a program, the folder is trusted and it is enabled. */
export async function restart(id: string): Promise<void> {
  await stopClient(id);
  const { root, servers } = languageServers.get();
  const entry = servers[id];
  if (!entry || root === null || !host || entry.server.command === null) return;
  if (!host.enabled() || host.disabled(id) || !(await host.trusted(root))) return;
  if (languageServers.get().root !== root) return;
  patch(id, { state: "idle", message: null });
  start(entry.server, root);
}

/** The Extensions view switched a server off or on. */
export async function setServerDisabled(id: string, disabled: boolean): Promise<void> {
  const entry = languageServers.get().servers[id];
  if (!entry || !host) return;
  if (disabled) {
    await stopClient(id);
    patch(id, { state: "disabled", message: DISABLED_MESSAGE });
  } else if (entry.message === DISABLED_MESSAGE) {
    patch(id, entry.server.command === null ? { state: "missing", message: entry.server.installHint } : { state: "idle", message: null });
    await offerDocuments(generation);
  }
}

/** The running client of a server, for the editor's commands. */
export function clientOf(id: string): LanguageClient | null {
  return clients.get(id) ?? null;
}
