// `window`: messages, quick inputs, output and log channels, status items, progress, editors,
// decorations and dialogs.
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import type { Services } from "./services";
import { Emitter } from "../event";
import { CancellationTokenSource, ColorThemeKind, LogLevel, ProgressLocation, StatusBarAlignment, ThemeColor, Uri } from "../types";
import { toWireCommand, toWireRange, toMarkdown } from "../convert";
import { notOffered } from "../notOffered";
import { createQuickInput, showInputBox, showQuickPick } from "./quickInput";
import { createTreeView, registerTreeDataProvider } from "./treeViews";
import { createWebviewsApi } from "./webviews";

function messageFunction(host: Host, extension: LoadedExtension | undefined, severity: 0 | 1 | 2) {
  return async (message: string, ...rest: any[]) => {
    const options = rest[0] && typeof rest[0] === "object" && !("title" in rest[0]) && typeof rest[0] !== "string" ? rest.shift() : {};
    const items = rest.flat();
    const wireItems = items.map((item) => (typeof item === "string" ? { title: item } : { title: item.title, isCloseAffordance: item.isCloseAffordance === true }));
    const index = await host.rpc.call<number | null>("window.showMessage", severity, String(message), { modal: options.modal === true, detail: options.detail }, wireItems, extension?.id ?? null);
    return typeof index === "number" ? items[index] : undefined;
  };
}

export function createOutputChannel(host: Host, extension: LoadedExtension | undefined, name: string, log: boolean) {
  const id = `ext-${host.nextId()}`;
  const level = LogLevel.Info;
  void host.rpc.call("window.output.create", { id, name, extensionId: extension?.id ?? "", log }).catch(() => undefined);
  const append = (text: string) => void host.rpc.call("window.output.append", id, text).catch(() => undefined);
  const logLine = (at: LogLevel, label: string) => (message: unknown, ...args: unknown[]) => {
    if (at < level) return;
    const text = [message instanceof Error ? (message.stack ?? message.message) : String(message), ...args.map((a) => (typeof a === "string" ? a : JSON.stringify(a)))].join(" ");
    const now = new Date();
    const stamp = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")} ${now.toTimeString().slice(0, 8)}.${String(now.getMilliseconds()).padStart(3, "0")}`;
    append(`${stamp} [${label}] ${text}\n`);
  };
  const channel: any = {
    name,
    append: (text: string) => append(String(text)),
    appendLine: (text: string) => append(`${text}\n`),
    replace: (text: string) => void host.rpc.call("window.output.replace", id, String(text)).catch(() => undefined),
    clear: () => void host.rpc.call("window.output.replace", id, "").catch(() => undefined),
    show: () => void host.rpc.call("window.output.show", id).catch(() => undefined),
    hide: () => undefined,
    dispose: () => void host.rpc.call("window.output.dispose", id).catch(() => undefined),
  };
  if (log) {
    Object.assign(channel, {
      get logLevel() { return level; },
      onDidChangeLogLevel: new Emitter<LogLevel>().event,
      trace: logLine(LogLevel.Trace, "trace"),
      debug: logLine(LogLevel.Debug, "debug"),
      info: logLine(LogLevel.Info, "info"),
      warn: logLine(LogLevel.Warning, "warning"),
      error: logLine(LogLevel.Error, "error"),
    });
  }
  return channel;
}

function colorText(value: unknown): unknown {
  return value instanceof ThemeColor ? { id: value.id } : value;
}

/** A status bar item (or, with `languageStatus`, a language status item): every change re-sends it. */
export function createStatusItem(host: Host, extension: LoadedExtension | undefined, method: "window.statusBar.set" | "window.languageStatus.set", id: string, fields: Record<string, unknown>) {
  const state: Record<string, unknown> = { ...fields };
  let shown = method === "window.languageStatus.set";
  let scheduled = false;
  const send = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      const command = typeof state.command === "string" ? { title: "", command: state.command } : (state.command as any);
      const wire = shown
        ? {
            ...state,
            name: state.name ?? extension?.displayName,
            extensionId: extension?.id ?? "",
            color: colorText(state.color),
            backgroundColor: colorText(state.backgroundColor),
            tooltip: typeof state.tooltip === "string" || state.tooltip === undefined ? state.tooltip : toMarkdown(state.tooltip as any),
            command: command ? { id: command.command, ref: toWireCommand(command, host.refs)!.arguments[1], title: command.title } : undefined,
            selector: state.selector,
          }
        : null;
      void host.rpc.call(method, id, wire).catch(() => undefined);
    });
  };
  const item: any = {
    id,
    show() {
      shown = true;
      send();
    },
    hide() {
      shown = false;
      send();
    },
    dispose() {
      shown = false;
      send();
    },
  };
  for (const key of ["text", "tooltip", "color", "backgroundColor", "command", "name", "accessibilityInformation", "alignment", "priority", "detail", "severity", "busy", "selector"]) {
    Object.defineProperty(item, key, { get: () => state[key], set: (value) => ((state[key] = value), send()), enumerable: true });
  }
  if (shown) send();
  return item;
}

async function withProgress(host: Host, services: Services, extension: LoadedExtension | undefined, options: any, task: (progress: any, token: any) => PromiseLike<unknown>) {
  const id = host.nextId();
  const source = new CancellationTokenSource();
  services.progressCancels.set(id, () => source.cancel());
  const location = typeof options.location === "number" ? options.location : ProgressLocation.Window;
  void host.rpc.call("window.progress.start", id, { location, title: options.title, cancellable: options.cancellable === true }, extension?.id ?? null).catch(() => undefined);
  try {
    return await task({ report: (value: { message?: string; increment?: number }) => void host.rpc.call("window.progress.report", id, { message: value.message, increment: value.increment }).catch(() => undefined) }, source.token);
  } finally {
    services.progressCancels.delete(id);
    void host.rpc.call("window.progress.end", id).catch(() => undefined);
  }
}

export function createWindow(host: Host, services: Services, extension: LoadedExtension | undefined) {
  const editors = services.editors;
  return {
    showInformationMessage: messageFunction(host, extension, 0),
    showWarningMessage: messageFunction(host, extension, 1),
    showErrorMessage: messageFunction(host, extension, 2),
    showQuickPick: (items: any, options?: any, token?: any) => showQuickPick(host, services, items, options, token),
    showInputBox: (options?: any, token?: any) => showInputBox(host, services, options, token),
    createQuickPick: () => createQuickInput(host, services, "quickPick"),
    createInputBox: () => createQuickInput(host, services, "inputBox"),
    showWorkspaceFolderPick: async (options: any = {}) => {
      const folders = host.workspace.folders.map((f) => ({ label: f.name, description: Uri.parse(f.uri).fsPath, folder: { uri: Uri.parse(f.uri), name: f.name, index: f.index } }));
      const chosen = await showQuickPick(host, services, folders, { placeHolder: options.placeHolder, ignoreFocusOut: options.ignoreFocusOut });
      return chosen?.folder;
    },
    createOutputChannel: (name: string, options?: string | { log: true }) => createOutputChannel(host, extension, name, typeof options === "object" && options?.log === true),
    createStatusBarItem: (a?: string | StatusBarAlignment, b?: StatusBarAlignment | number, c?: number) => {
      const [id, alignment, priority] = typeof a === "string" ? [a, b, c] : [undefined, a, b];
      const itemId = `${extension?.id ?? "host"}.${id ?? `item${host.nextId()}`}`;
      return Object.assign(createStatusItem(host, extension, "window.statusBar.set", itemId, { alignment: alignment ?? StatusBarAlignment.Left, priority }), { alignment: alignment ?? StatusBarAlignment.Left });
    },
    setStatusBarMessage: (text: string, hideAfter?: number | PromiseLike<unknown>) => {
      const item = createStatusItem(host, extension, "window.statusBar.set", `${extension?.id ?? "host"}.message${host.nextId()}`, { text, alignment: StatusBarAlignment.Left });
      item.show();
      if (typeof hideAfter === "number") setTimeout(() => item.dispose(), hideAfter).unref();
      else if (hideAfter) void Promise.resolve(hideAfter).finally(() => item.dispose());
      return { dispose: () => item.dispose() };
    },
    withProgress: (options: any, task: any) => withProgress(host, services, extension, options, task),
    withScmProgress: notOffered("window.withScmProgress"),
    get activeTextEditor() { return editors.active()?.api; },
    get visibleTextEditors() { return editors.visible(); },
    onDidChangeActiveTextEditor: editors.activeChanged.event,
    onDidChangeVisibleTextEditors: editors.visibleChanged.event,
    onDidChangeTextEditorSelection: editors.selectionChanged.event,
    onDidChangeTextEditorVisibleRanges: editors.visibleRangesChanged.event,
    onDidChangeTextEditorOptions: editors.optionsChanged.event,
    onDidChangeTextEditorViewColumn: editors.viewColumnChanged.event,
    showTextDocument: async (target: any, columnOrOptions?: any, preserveFocus?: boolean) => {
      const uri: string = target instanceof Uri ? target.toString() : target?.uri?.toString();
      const options = typeof columnOrOptions === "object" ? { ...columnOrOptions, selection: columnOrOptions.selection ? toWireRange(columnOrOptions.selection) : undefined } : { viewColumn: columnOrOptions, preserveFocus };
      const id = await host.rpc.call<string | null>("window.showTextDocument", uri, options);
      const editor = id ? editors.get(id) : undefined;
      if (!editor) throw new Error(`Could not show the document ${uri}.`);
      return editor.api;
    },
    createTextEditorDecorationType: (options: Record<string, unknown>) => {
      const key = `zuvo-decoration-${host.nextId()}`;
      const wire = JSON.parse(JSON.stringify(options, (_k, v) => (v instanceof ThemeColor ? { id: v.id } : v instanceof Uri ? v.toString() : v)));
      void host.rpc.call("window.decorationType.create", key, wire).catch(() => undefined);
      return { key, dispose: () => void host.rpc.call("window.decorationType.dispose", key).catch(() => undefined) };
    },
    showOpenDialog: async (options: any = {}) => {
      const uris = await host.rpc.call<string[] | null>("window.showOpenDialog", { ...options, defaultUri: options.defaultUri?.toString() });
      return uris ? uris.map((u) => Uri.parse(u)) : undefined;
    },
    showSaveDialog: async (options: any = {}) => {
      const uri = await host.rpc.call<string | null>("window.showSaveDialog", { ...options, defaultUri: options.defaultUri?.toString() });
      return uri ? Uri.parse(uri) : undefined;
    },
    get state() { return { focused: host.focused, active: host.focused }; },
    onDidChangeWindowState: (listener: (s: unknown) => unknown, thisArg?: unknown, disposables?: any[]) =>
      host.focusChanged.event((focused) => listener.call(thisArg, { focused, active: focused }), undefined, disposables),
    get activeColorTheme() { return { kind: host.themeKind as ColorThemeKind }; },
    onDidChangeActiveColorTheme: (listener: (t: unknown) => unknown, thisArg?: unknown, disposables?: any[]) =>
      host.themeChanged.event((kind) => listener.call(thisArg, { kind }), undefined, disposables),
    tabGroups: {
      all: [],
      activeTabGroup: { isActive: true, viewColumn: 1, activeTab: undefined, tabs: [] },
      onDidChangeTabGroups: new Emitter<unknown>().event,
      onDidChangeTabs: new Emitter<unknown>().event,
      close: async () => false,
    },
    terminals: [],
    activeTerminal: undefined,
    onDidOpenTerminal: new Emitter<unknown>().event,
    onDidCloseTerminal: new Emitter<unknown>().event,
    onDidChangeActiveTerminal: new Emitter<unknown>().event,
    onDidChangeTerminalState: new Emitter<unknown>().event,
    onDidChangeTerminalShellIntegration: new Emitter<unknown>().event,
    onDidStartTerminalShellExecution: new Emitter<unknown>().event,
    onDidEndTerminalShellExecution: new Emitter<unknown>().event,
    createTerminal: notOffered("window.createTerminal"),
    registerTerminalProfileProvider: notOffered("window.registerTerminalProfileProvider"),
    registerTerminalLinkProvider: notOffered("window.registerTerminalLinkProvider"),
    registerTreeDataProvider: (viewId: string, provider: any) => registerTreeDataProvider(host, services.trees, extension, viewId, provider),
    createTreeView: (viewId: string, options: any) => createTreeView(host, services.trees, extension, viewId, options),
    ...createWebviewsApi(host, services.webviews, extension),
    showNotebookDocument: notOffered("window.showNotebookDocument"),
    visibleNotebookEditors: [],
    activeNotebookEditor: undefined,
    onDidChangeVisibleNotebookEditors: new Emitter<unknown>().event,
    onDidChangeActiveNotebookEditor: new Emitter<unknown>().event,
    onDidChangeNotebookEditorSelection: new Emitter<unknown>().event,
    onDidChangeNotebookEditorVisibleRanges: new Emitter<unknown>().event,
    registerUriHandler: () => ({ dispose() {} }),
    registerFileDecorationProvider: () => ({ dispose() {} }),
  };
}

