import { commands } from "../commands/registry";
import { findPanel, openPane, panelsOfType, revealPane } from "../dock/dock";
import { api } from "../ipc/api";
import { createStore, useStore } from "../store/store";
import { BODY_CLASS, themeKind, WEBVIEW_VARIABLE_MAP, webviewThemeCss } from "../theme/webviewTheme";
import { setting } from "../settings/useSettings";
import type { Endpoint } from "./endpoint";
import { parseCommandLink } from "./commandLinks";
import { assemblePage, type PageTheme } from "./webviewPage";

// Extensions' web views: each is a page of its own origin on the back end's page server, shown in
// a frame; messages cross between the frame and the host, and only a frame registered for a
// handle may speak for it.

export interface WebviewOptions {
  enableScripts?: boolean;
  enableForms?: boolean;
  enableCommandUris?: boolean | string[];
  localResourceRoots?: string[];
  retainContextWhenHidden?: boolean;
}

export interface WebviewEntry {
  handle: string;
  extensionId: string;
  kind: "panel" | "view" | "customEditor";
  viewType: string;
  /** The file a custom editor edits, as a URI. */
  resource?: string;
  /** The panel's icon, light and dark image paths, from `iconPath`. */
  iconPath?: { light?: string; dark?: string } | null;
  title: string;
  options: WebviewOptions;
  html: string;
  version: number;
  state: unknown;
}

interface WebviewsState {
  entries: Readonly<Record<string, WebviewEntry>>;
  /** Registered web view views: view id to extension id. */
  views: Readonly<Record<string, string>>;
  /** View id to the handle made for it. */
  resolved: Readonly<Record<string, string>>;
  port: number;
}

export const webviewsStore = createStore<WebviewsState>({ entries: {}, views: {}, resolved: {}, port: 0 });

export const useWebview = (handle: string) => useStore(webviewsStore, (s) => s.entries[handle]);

export const originOf = (handle: string) => `http://${handle}.localhost:${webviewsStore.get().port}`;

export const pageAddress = (entry: WebviewEntry) => `${originOf(entry.handle)}/__zuvo/index.html?v=${entry.version}`;

const frames = new Map<string, Window>();

/** The frame window showing `handle`, or null when it is no longer shown. */
export function registerFrame(handle: string, frame: Window | null): void {
  if (frame) frames.set(handle, frame);
  else frames.delete(handle);
}

function currentTheme(): PageTheme {
  const root = getComputedStyle(document.documentElement);
  const variables: Record<string, string> = {};
  for (const name of Object.keys(WEBVIEW_VARIABLE_MAP)) variables[name] = root.getPropertyValue(name);
  const kind = themeKind(null, document.documentElement.getAttribute("data-theme") ?? "");
  const css = webviewThemeCss({ kind, variables, editorColors: {}, active: null, colorDefaults: [], fontFamily: setting("editor.fontFamily"), fontSize: Number(setting("editor.fontSize") ?? 14) });
  return { css, bodyClass: BODY_CLASS[kind], kind };
}

function edit(handle: string, patch: (entry: WebviewEntry) => Partial<WebviewEntry>): WebviewEntry | undefined {
  let next: WebviewEntry | undefined;
  webviewsStore.set((s) => {
    const entry = s.entries[handle];
    if (!entry) return s;
    next = { ...entry, ...patch(entry) };
    return { ...s, entries: { ...s.entries, [handle]: next } };
  });
  return next;
}

/** Sends the page to the back end and raises its version, so its frame loads it anew. */
async function publish(handle: string): Promise<void> {
  const entry = webviewsStore.get().entries[handle];
  if (!entry) return;
  const page = assemblePage(entry.html, handle, entry.options, currentTheme(), entry.state);
  const ok = await api.exthost.exthostPageSet({ handle, html: page, roots: entry.options.localResourceRoots ?? [] }).then(() => true, () => false);
  if (ok) edit(handle, (e) => ({ version: e.version + 1 }));
}

function addEntry(entry: Omit<WebviewEntry, "html" | "version" | "state">): void {
  webviewsStore.set((s) => ({ ...s, entries: { ...s.entries, [entry.handle]: { ...entry, html: "", version: 0, state: null } } }));
}

function removeEntry(handle: string): void {
  frames.delete(handle);
  webviewsStore.set((s) => {
    const { [handle]: _gone, ...entries } = s.entries;
    const resolved = Object.fromEntries(Object.entries(s.resolved).filter(([, h]) => h !== handle));
    return { ...s, entries, resolved };
  });
  void api.exthost.exthostPageRemove({ handle }).catch(() => null);
}

const paneOf = (handle: string) => findPanel("webview", (p) => p.handle === handle);

/**
 * A panel's pane carries what brings it back after a restart, saved with the layout: its extension,
 * view type, options and the state its page last saved.
 */
function keepInPane(handle: string): void {
  const entry = webviewsStore.get().entries[handle];
  const pane = paneOf(handle);
  if (!entry || entry.kind !== "panel" || !pane) return;
  const params = (pane.params ?? {}) as Record<string, unknown>;
  pane.api.updateParameters({ ...params, extensionId: entry.extensionId, viewType: entry.viewType, options: entry.options, state: entry.state ?? null });
}

let host: Endpoint | null = null;

/** The host learns that the workbench closed a web view's pane. */
export function panelClosed(handle: string): void {
  if (!webviewsStore.get().entries[handle]) return;
  removeEntry(handle);
  host?.notify("webview.disposed", handle);
}

export function viewState(handle: string, active: boolean, visible: boolean): void {
  host?.notify("webview.viewState", handle, { active, visible, viewColumn: 1 });
}

function randomHandle(prefix: string): string {
  return `${prefix}-${[...crypto.getRandomValues(new Uint8Array(16))].map((b) => b.toString(16).padStart(2, "0")).join("")}`;
}

/** Resolves a web view view when its section shows: an existing handle is reused. */
export function resolveView(viewId: string): string | null {
  const state = webviewsStore.get();
  if (state.resolved[viewId]) return state.resolved[viewId];
  if (!host || !(viewId in state.views)) return null;
  const handle = randomHandle("wvv");
  addEntry({ handle, extensionId: state.views[viewId], kind: "view", viewType: viewId, title: "", options: { enableScripts: false, enableForms: false, enableCommandUris: false, localResourceRoots: [] } });
  webviewsStore.set((s) => ({ ...s, resolved: { ...s.resolved, [viewId]: handle } }));
  void host.call("webview.resolveView", viewId, handle, null).catch(() => null);
  return handle;
}

/**
 * Shows a custom editor of `viewType` for the file at `uri` in a web view pane: one already open on
 * that file with that type comes forward; otherwise the host resolves a new one. Null without a host.
 */
export function customEditorPane(viewType: string, extensionId: string, uri: string, title: string): string | null {
  const open = Object.values(webviewsStore.get().entries).find((e) => e.kind === "customEditor" && e.viewType === viewType && e.resource === uri);
  const shown = open ? paneOf(open.handle) : undefined;
  if (open && shown) {
    revealPane(shown.id);
    return open.handle;
  }
  if (!host) return null;
  const handle = randomHandle("wvc");
  addEntry({ handle, extensionId, kind: "customEditor", viewType, title, resource: uri, options: NO_PAGE_OPTIONS });
  const editors = findPanel("editor", () => true) ?? findPanel("webview", () => true);
  openPane("webview", { handle, resource: uri, viewType, extensionId }, title, editors ? "tab" : "auto");
  const rpc = host;
  void rpc.call("webview.resolveCustomEditor", viewType, handle, uri, 1).catch(() => false).then((ok) => {
    if (ok !== true && webviewsStore.get().entries[handle]) {
      const pane = paneOf(handle);
      removeEntry(handle);
      pane?.api.close();
    }
  });
  return handle;
}

const NO_PAGE_OPTIONS: WebviewOptions = { enableScripts: false, enableForms: false, enableCommandUris: false, localResourceRoots: [] };

function runCommandLink(href: string, allowed: WebviewOptions["enableCommandUris"]): void {
  const link = parseCommandLink(href);
  if (!link || !(allowed === true || (Array.isArray(allowed) && allowed.includes(link.id)))) return;
  void commands.runById(link.id, undefined, ...link.args);
}

function onFrameMessage(event: MessageEvent): void {
  const data = event.data as { __zuvoWebview?: unknown; type?: unknown; payload?: unknown } | null;
  if (!data || typeof data !== "object" || typeof data.__zuvoWebview !== "string") return;
  const handle = data.__zuvoWebview;
  // A page speaks only for its own handle: the sender must be the frame registered for it.
  if (!event.source || frames.get(handle) !== event.source) return;
  const entry = webviewsStore.get().entries[handle];
  if (!entry) return;
  switch (data.type) {
    case "message":
      return host?.notify("webview.message", handle, data.payload);
    case "setState":
      edit(handle, () => ({ state: data.payload }));
      keepInPane(handle);
      return;
    case "keydown": {
      const k = data.payload as KeyboardEventInit | null;
      if (k) window.dispatchEvent(new KeyboardEvent("keydown", { ...k, bubbles: true, cancelable: true }));
      return;
    }
    case "link": {
      const href = String(data.payload ?? "");
      if (/^command:/i.test(href)) runCommandLink(href, entry.options.enableCommandUris);
      else if (/^(https?|mailto):/i.test(href)) void api.workspace.shellOpenExternal({ url: href }).catch(() => null);
      return;
    }
  }
}

function post(handle: string, message: unknown): boolean {
  const frame = frames.get(handle);
  if (!frame || !webviewsStore.get().entries[handle]) return false;
  frame.postMessage(message, originOf(handle));
  return true;
}

/** Tells every shown page the theme changed. */
export function themeChanged(): void {
  const theme = currentTheme();
  for (const [handle, frame] of frames) frame.postMessage({ __zuvoControl: "theme", css: theme.css, bodyClass: theme.bodyClass, kind: theme.kind }, originOf(handle));
}

/** Handles each connection has been asked to take back, so a pane is offered once per host. */
const offered = new WeakMap<Endpoint, Set<string>>();

/**
 * Panes kept from an earlier run (or an earlier host) that have no web view: a panel is offered to
 * its view type's serializer, after the "onWebviewPanel:<view type>" activation; a custom editor is
 * resolved again for its file, after "onCustomEditor:<view type>". A pane nothing takes keeps saying
 * its extension is not running.
 */
export async function restorePanels(rpc: Endpoint): Promise<void> {
  const asked = offered.get(rpc) ?? new Set<string>();
  offered.set(rpc, asked);
  for (const pane of panelsOfType("webview")) {
    const params = (pane.params ?? {}) as Record<string, unknown>;
    const handle = params.handle;
    const viewType = params.viewType;
    if (typeof handle !== "string" || typeof viewType !== "string") continue;
    if (asked.has(handle) || webviewsStore.get().entries[handle]) continue;
    asked.add(handle);
    const extensionId = String(params.extensionId ?? "");
    if (typeof params.resource === "string") {
      await rpc.call("activate", `onCustomEditor:${viewType}`).catch(() => null);
      if (host !== rpc) return;
      addEntry({ handle, extensionId, kind: "customEditor", viewType, title: pane.title ?? "", resource: params.resource, options: NO_PAGE_OPTIONS });
      const resolved = await rpc.call("webview.resolveCustomEditor", viewType, handle, params.resource, 1).catch(() => false);
      if (resolved !== true && webviewsStore.get().entries[handle]) removeEntry(handle);
      continue;
    }
    await rpc.call("activate", `onWebviewPanel:${viewType}`).catch(() => null);
    if (host !== rpc) return;
    const options = (params.options && typeof params.options === "object" ? params.options : {}) as WebviewOptions;
    addEntry({ handle, extensionId, kind: "panel", viewType, title: pane.title ?? "", options });
    edit(handle, () => ({ state: params.state ?? null }));
    const taken = await rpc.call("webview.deserializePanel", { handle, viewType, title: pane.title ?? "", state: params.state ?? null, options }).catch(() => false);
    if (taken !== true && webviewsStore.get().entries[handle]) removeEntry(handle);
  }
}

let listening = false;

/** Serves the host's web view requests on a new connection; the returned function removes every page. */
export function bridgeWebviews(rpc: Endpoint, port: number): () => void {
  host = rpc;
  webviewsStore.update({ port });
  if (!listening) {
    listening = true;
    window.addEventListener("message", onFrameMessage);
  }
  rpc.on("webview.createPanel", (d: { handle: string; extensionId: string; viewType: string; title: string; options: WebviewOptions; viewColumn?: number; preserveFocus?: boolean }) => {
    if (!d || typeof d.handle !== "string") return false;
    addEntry({ handle: d.handle, extensionId: String(d.extensionId ?? ""), kind: "panel", viewType: String(d.viewType ?? ""), title: String(d.title ?? ""), options: d.options ?? {} });
    const beside = findPanel("webview", () => true) ?? findPanel("editor", () => true);
    openPane("webview", { handle: d.handle }, String(d.title ?? ""), beside && d.viewColumn !== -2 ? "tab" : "auto", { inactive: d.preserveFocus === true });
    keepInPane(d.handle);
    return true;
  });
  rpc.on("webview.setHtml", (handle: string, html: string) => {
    if (edit(handle, () => ({ html: String(html ?? "") }))) void publish(handle);
  });
  rpc.on("webview.setOptions", (handle: string, options: WebviewOptions) => {
    if (edit(handle, () => ({ options: options ?? {} }))) {
      keepInPane(handle);
      void publish(handle);
    }
  });
  rpc.on("webview.setTitle", (handle: string, title: string) => {
    edit(handle, () => ({ title: String(title ?? "") }));
    paneOf(handle)?.api.setTitle(String(title ?? ""));
  });
  rpc.on("webview.setIcon", (handle: string, icon: { light?: unknown; dark?: unknown } | null) => {
    const path = (v: unknown) => (typeof v === "string" && v ? v : undefined);
    edit(handle, () => ({ iconPath: icon && typeof icon === "object" ? { light: path(icon.light), dark: path(icon.dark) } : null }));
  });
  rpc.on("webview.setViewState", (handle: string, fields: { title?: string }) => {
    if (typeof fields?.title === "string") edit(handle, () => ({ title: fields.title! }));
  });
  rpc.on("webview.reveal", (handle: string) => {
    const pane = paneOf(handle);
    if (pane) revealPane(pane.id);
  });
  rpc.on("webview.dispose", (handle: string) => {
    const pane = paneOf(handle);
    removeEntry(handle);
    pane?.api.close();
  });
  rpc.on("webview.post", (handle: string, message: unknown) => post(handle, message));
  rpc.on("webview.registerView", (viewId: string, extensionId: string) => {
    webviewsStore.set((s) => ({ ...s, views: { ...s.views, [String(viewId)]: String(extensionId ?? "") } }));
  });
  rpc.on("webview.showView", (handle: string) => {
    const viewId = Object.entries(webviewsStore.get().resolved).find(([, h]) => h === handle)?.[0];
    if (viewId) void commands.runById(`${viewId}.focus`);
  });
  rpc.on("webview.registerCustomEditor", () => undefined);
  return () => {
    if (host === rpc) host = null;
    for (const handle of Object.keys(webviewsStore.get().entries)) void api.exthost.exthostPageRemove({ handle }).catch(() => null);
    frames.clear();
    webviewsStore.set((s) => ({ ...s, entries: {}, views: {}, resolved: {} }));
  };
}
