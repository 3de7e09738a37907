// Web view panels, web view views and custom editors. Each web view is a page of its own origin
// (http://<handle>.localhost:<port>) that the workbench shows; its messages travel as
// "webview.post" and "webview.message".
import { randomBytes } from "node:crypto";
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { Emitter } from "../event";
import { CancellationTokenSource, Uri } from "../types";

interface WebviewOptions {
  enableScripts?: boolean;
  enableForms?: boolean;
  enableCommandUris?: boolean | readonly string[];
  localResourceRoots?: readonly Uri[];
  retainContextWhenHidden?: boolean;
}

class Webview {
  private htmlText = "";
  private optionsValue: WebviewOptions = {};
  readonly received = new Emitter<unknown>();

  constructor(private readonly host: Host, readonly handle: string, extension: LoadedExtension | undefined) {
    // Without options an extension's own folder is its page's root, as the API's default.
    this.optionsValue = { localResourceRoots: extension ? [Uri.file(extension.dir)] : [] };
  }

  /** Options given at creation, before the workbench knows the page: kept, not sent. */
  initialOptions(options: WebviewOptions): void {
    this.optionsValue = { localResourceRoots: this.optionsValue.localResourceRoots, ...options };
  }

  get origin(): string {
    return `http://${this.handle}.localhost:${this.host.params?.webviewPort ?? 0}`;
  }

  readonly api: any = (() => {
    const self = this;
    return {
      get html() { return self.htmlText; },
      set html(value: string) {
        self.htmlText = String(value);
        void self.host.rpc.call("webview.setHtml", self.handle, self.htmlText).catch(() => undefined);
      },
      get options() { return self.optionsValue; },
      set options(value: WebviewOptions) {
        self.optionsValue = value ?? {};
        void self.host.rpc.call("webview.setOptions", self.handle, wireOptions(self.optionsValue)).catch(() => undefined);
      },
      get cspSource() { return self.origin; },
      onDidReceiveMessage: this.received.event,
      postMessage: (message: unknown) => self.host.rpc.call<boolean>("webview.post", self.handle, message).then((ok) => ok === true, () => false),
      // A file's address on the page's origin: "/" and its absolute path, each segment encoded.
      asWebviewUri: (uri: Uri) => Uri.parse(`${self.origin}${uri.path.split("/").map(encodeURIComponent).join("/")}`),
    };
  })();
}

type WireOptions = ReturnType<typeof wireOptions>;

/** Options as the workbench kept them, back to what the extension gave. */
function optionsFromWire(wire: Partial<WireOptions> | undefined): WebviewOptions {
  if (!wire || typeof wire !== "object") return {};
  const commandUris = wire.enableCommandUris;
  return {
    enableScripts: wire.enableScripts === true,
    enableForms: wire.enableForms === true,
    enableCommandUris: commandUris === true || (Array.isArray(commandUris) && commandUris.every((c) => typeof c === "string")) ? commandUris : false,
    localResourceRoots: Array.isArray(wire.localResourceRoots) ? wire.localResourceRoots.filter((r): r is string => typeof r === "string").map((r) => Uri.file(r)) : [],
    retainContextWhenHidden: wire.retainContextWhenHidden === true,
  };
}

function wireOptions(options: WebviewOptions) {
  return {
    enableScripts: options.enableScripts === true,
    enableForms: options.enableForms ?? options.enableScripts === true,
    enableCommandUris: options.enableCommandUris ?? false,
    localResourceRoots: (options.localResourceRoots ?? []).map((u) => u.fsPath),
    retainContextWhenHidden: options.retainContextWhenHidden === true,
  };
}

function newHandle(prefix: string): string {
  return `${prefix}-${randomBytes(16).toString("hex")}`;
}

/** The host's web views by handle, with the providers of views and custom editors. */
export class WebviewRegistry {
  readonly webviews = new Map<string, Webview>();
  readonly panels = new Map<string, { viewState: Emitter<unknown>; disposed: Emitter<void>; state: { active: boolean; visible: boolean; viewColumn: number } }>();
  readonly viewProviders = new Map<string, { provider: any; extension: LoadedExtension | undefined }>();
  readonly customEditors = new Map<string, { provider: any; extension: LoadedExtension | undefined }>();
  /** Serializers that take back a panel saved with the layout, by view type. */
  readonly serializers = new Map<string, { serializer: any; extension: LoadedExtension | undefined }>();
  /** What ends a web view's life on the host's side when the workbench closes it. */
  readonly ends = new Map<string, () => void>();
}

function createWebview(host: Host, registry: WebviewRegistry, handle: string, extension: LoadedExtension | undefined, options?: WebviewOptions): Webview {
  const webview = new Webview(host, handle, extension);
  if (options) webview.initialOptions(options);
  registry.webviews.set(handle, webview);
  return webview;
}

function panelApi(host: Host, registry: WebviewRegistry, webview: Webview, viewType: string, initialTitle: string, initialOptions: WebviewOptions) {
  const viewState = new Emitter<unknown>();
  const disposed = new Emitter<void>();
  const record = { viewState, disposed, state: { active: true, visible: true, viewColumn: 1 } };
  registry.panels.set(webview.handle, record);
  let title = initialTitle;
  let iconPath: unknown;
  let gone = false;
  const end = () => {
    if (gone) return;
    gone = true;
    registry.panels.delete(webview.handle);
    registry.webviews.delete(webview.handle);
    disposed.fire();
  };
  const panel = {
    viewType,
    webview: webview.api,
    options: { enableFindWidget: false, retainContextWhenHidden: initialOptions.retainContextWhenHidden === true },
    get title() { return title; },
    set title(value: string) {
      title = value;
      void host.rpc.call("webview.setTitle", webview.handle, value).catch(() => undefined);
    },
    get iconPath() { return iconPath; },
    set iconPath(value: unknown) {
      iconPath = value;
      const path = (v: unknown) => (v instanceof Uri ? v.fsPath : undefined);
      const wire = value instanceof Uri ? { light: value.fsPath, dark: value.fsPath } : value ? { light: path((value as any).light), dark: path((value as any).dark) } : null;
      void host.rpc.call("webview.setIcon", webview.handle, wire).catch(() => undefined);
    },
    get active() { return record.state.active; },
    get visible() { return record.state.visible; },
    get viewColumn() { return record.state.viewColumn; },
    onDidChangeViewState: viewState.event,
    onDidDispose: disposed.event,
    reveal: (viewColumn?: number, preserveFocus?: boolean) => void host.rpc.call("webview.reveal", webview.handle, viewColumn ?? null, preserveFocus === true).catch(() => undefined),
    dispose: () => {
      if (gone) return;
      void host.rpc.call("webview.dispose", webview.handle).catch(() => undefined);
      end();
    },
  };
  return [panel, end] as const;
}

export function attachWebviews(host: Host, registry: WebviewRegistry): void {
  host.rpc.on("webview.message", (handle: string, payload: unknown) => registry.webviews.get(handle)?.received.fire(payload));
  host.rpc.on("webview.viewState", (handle: string, state: { active: boolean; visible: boolean; viewColumn?: number }) => {
    const panel = registry.panels.get(handle);
    if (!panel) return;
    panel.state = { active: state.active === true, visible: state.visible === true, viewColumn: state.viewColumn ?? 1 };
    panel.viewState.fire({ webviewPanel: undefined, ...panel.state });
  });
  host.rpc.on("webview.disposed", (handle: string) => {
    registry.ends.get(handle)?.();
    registry.ends.delete(handle);
    registry.webviews.delete(handle);
  });
  host.rpc.on("webview.resolveView", async (viewId: string, handle: string, state: unknown, token: unknown) => {
    const entry = registry.viewProviders.get(viewId);
    if (!entry) return false;
    const webview = createWebview(host, registry, handle, entry.extension);
    const visibility = new Emitter<void>();
    const disposed = new Emitter<void>();
    registry.ends.set(handle, () => disposed.fire());
    let title: string | undefined;
    let description: string | undefined;
    const view = {
      viewType: viewId,
      webview: webview.api,
      visible: true,
      onDidChangeVisibility: visibility.event,
      onDidDispose: disposed.event,
      get title() { return title; },
      set title(value: string | undefined) {
        title = value;
        void host.rpc.call("webview.setViewState", handle, { title: value }).catch(() => undefined);
      },
      get description() { return description; },
      set description(value: string | undefined) {
        description = value;
        void host.rpc.call("webview.setViewState", handle, { description: value }).catch(() => undefined);
      },
      show: () => void host.rpc.call("webview.showView", handle).catch(() => undefined),
    };
    await entry.provider.resolveWebviewView(view, { state: state ?? undefined }, token ?? new CancellationTokenSource().token);
    return true;
  });
  // A panel the workbench kept from the last run: its view type's serializer makes it live again, with
  // the state its page last saved. False when no serializer of that type is registered.
  host.rpc.on("webview.deserializePanel", async (d: { handle?: unknown; viewType?: unknown; title?: unknown; state?: unknown; options?: WireOptions }) => {
    if (!d || typeof d.handle !== "string" || typeof d.viewType !== "string") return false;
    const entry = registry.serializers.get(d.viewType);
    if (!entry || registry.webviews.has(d.handle)) return false;
    const options = optionsFromWire(d.options);
    const webview = createWebview(host, registry, d.handle, entry.extension, options);
    const [panel, end] = panelApi(host, registry, webview, d.viewType, typeof d.title === "string" ? d.title : "", options);
    registry.ends.set(d.handle, end);
    try {
      await entry.serializer.deserializeWebviewPanel(panel, d.state ?? undefined);
    } catch (error) {
      end();
      registry.ends.delete(d.handle);
      throw error;
    }
    return true;
  });
  host.rpc.on("webview.resolveCustomEditor", async (viewType: string, handle: string, uri: string, _column: number, token: unknown) => {
    const entry = registry.customEditors.get(viewType);
    if (!entry) return false;
    const webview = createWebview(host, registry, handle, entry.extension);
    const resource = Uri.parse(uri);
    const [panel, end] = panelApi(host, registry, webview, viewType, resource.path.split("/").pop() ?? "", {});
    registry.ends.set(handle, end);
    const api = host.apiFor(entry.extension);
    if (entry.provider.resolveCustomTextEditor) {
      const document = await api.workspace.openTextDocument(resource);
      await entry.provider.resolveCustomTextEditor(document, panel, token);
    } else {
      const document = await entry.provider.openCustomDocument(resource, { backupId: undefined, untitledDocumentData: undefined }, token);
      await entry.provider.resolveCustomEditor(document, panel, token);
    }
    return true;
  });
}

export function createWebviewsApi(host: Host, registry: WebviewRegistry, extension: LoadedExtension | undefined) {
  return {
    createWebviewPanel: (viewType: string, title: string, showOptions: number | { viewColumn: number; preserveFocus?: boolean }, options: WebviewOptions = {}) => {
      const handle = newHandle("wvp");
      const webview = createWebview(host, registry, handle, extension, options);
      const [panel, end] = panelApi(host, registry, webview, viewType, title, options);
      registry.ends.set(handle, end);
      const viewColumn = typeof showOptions === "number" ? showOptions : showOptions?.viewColumn;
      const preserveFocus = typeof showOptions === "object" && showOptions?.preserveFocus === true;
      void host.rpc
        .call("webview.createPanel", { handle, extensionId: extension?.id ?? "", viewType, title, options: wireOptions(webview.api.options), iconPath: null, viewColumn: viewColumn ?? 1, preserveFocus })
        .catch(() => undefined);
      return panel;
    },
    registerWebviewViewProvider: (viewId: string, provider: any, options: { webviewOptions?: { retainContextWhenHidden?: boolean } } = {}) => {
      if (registry.viewProviders.has(viewId)) throw new Error(`A web view provider for ${viewId} is already registered.`);
      registry.viewProviders.set(viewId, { provider, extension });
      host.rpc.notify("webview.registerView", viewId, extension?.id ?? "", { retainContextWhenHidden: options.webviewOptions?.retainContextWhenHidden === true });
      return { dispose: () => void registry.viewProviders.delete(viewId) };
    },
    registerCustomEditorProvider: (viewType: string, provider: any, options: { webviewOptions?: { retainContextWhenHidden?: boolean }; supportsMultipleEditorsPerDocument?: boolean } = {}) => {
      if (registry.customEditors.has(viewType)) throw new Error(`A custom editor for ${viewType} is already registered.`);
      registry.customEditors.set(viewType, { provider, extension });
      host.rpc.notify("webview.registerCustomEditor", viewType, extension?.id ?? "", { text: typeof provider.resolveCustomTextEditor === "function", retainContextWhenHidden: options.webviewOptions?.retainContextWhenHidden === true });
      return { dispose: () => void registry.customEditors.delete(viewType) };
    },
    registerWebviewPanelSerializer: (viewType: string, serializer: any) => {
      if (registry.serializers.has(viewType)) throw new Error(`A web view panel serializer for ${viewType} is already registered.`);
      registry.serializers.set(viewType, { serializer, extension });
      return { dispose: () => void registry.serializers.delete(viewType) };
    },
  };
}
