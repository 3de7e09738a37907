// The host's state and its lifecycle messages: "init", "extensions.add", "extensions.remove",
// "activate", "config.update", "workspace.update", "window.theme", "window.state".
import * as path from "node:path";
import { CommandRefs } from "./commandRefs";
import { CommandRegistry } from "./commands";
import { Configuration } from "./configuration";
import { SecretStorage, createContext } from "./context";
import { Documents } from "./documents";
import { Emitter } from "./event";
import { ExtensionStatus, LoadedExtension, supportsUntrusted } from "./extensions";
import { HostLog } from "./log";
import type { Endpoint } from "./rpc";
import type { ExtensionDescription, InitParams, WireWorkspace } from "./protocol";
import { Uri } from "./types";

export class Host {
  readonly log: HostLog;
  readonly refs = new CommandRefs();
  readonly configuration: Configuration;
  readonly documents: Documents;
  readonly commands: CommandRegistry;
  readonly extensions = new Map<string, LoadedExtension>();
  readonly secrets = new Map<string, SecretStorage>();
  readonly workspaceChanged = new Emitter<{ added: unknown[]; removed: unknown[] }>();
  readonly trustGranted = new Emitter<void>();
  /** Activation events the workbench sent while the folder was not trusted. */
  private readonly askedWhileRestricted = new Set<string>();
  readonly extensionsChanged = new Emitter<void>();
  readonly themeChanged = new Emitter<number>();
  readonly focusChanged = new Emitter<boolean>();
  params: InitParams | null = null;
  workspace: WireWorkspace = { id: null, name: null, folders: [], trusted: true };
  themeKind = 2;
  focused = true;
  private lastId = 0;
  /** Built by the API module: the `vscode` object of one extension. */
  apiFor: (extension: LoadedExtension | undefined) => any = () => undefined;
  /** Whether a file matching the glob exists in the workspace, for "workspaceContains:". */
  workspaceContains: (glob: string) => Promise<boolean> = async () => false;

  constructor(readonly rpc: Endpoint) {
    this.log = new HostLog(rpc);
    this.configuration = new Configuration((key, value, target, language) => rpc.call("workspace.updateConfiguration", key, value, target, language));
    this.documents = new Documents(rpc);
    this.commands = new CommandRegistry(rpc, this.refs);
    // Only activations this starts are awaited: an `activate` that runs a command must not wait on itself.
    this.commands.beforeUnknown = (id) => this.activate(`onCommand:${id}`, true);
    this.documents.opened.event((doc: any) => void this.activate(`onLanguage:${doc.languageId}`));
    rpc.onUnknown = (method) => this.log.warn(`The workbench sent ${method}, which this host does not know.`);

    rpc.on("init", (params: InitParams) => this.init(params));
    rpc.on("extensions.add", (descriptions: ExtensionDescription[]) => this.add(descriptions));
    rpc.on("extensions.remove", (ids: string[]) => this.remove(ids));
    rpc.on("activate", (event: string) => {
      // Kept while restricted extensions wait, so trusting the folder wakes those it named.
      if (!this.workspace.trusted) this.askedWhileRestricted.add(String(event));
      return this.activate(event);
    });
    rpc.on("config.update", (config) => this.configuration.replace(config ?? {}));
    rpc.on("workspace.update", (workspace: WireWorkspace) => this.updateWorkspace(workspace));
    rpc.on("window.theme", (kind: number) => {
      this.themeKind = kind;
      this.themeChanged.fire(kind);
    });
    rpc.on("window.state", (focused: boolean) => {
      this.focused = focused === true;
      this.focusChanged.fire(this.focused);
    });
    rpc.on("secrets.changed", (id: string, key: string) => this.secrets.get(id.toLowerCase())?.fireChanged(key));
  }

  private async init(params: InitParams): Promise<ExtensionStatus[]> {
    if (this.params) throw new Error("The extension host was already initialised.");
    this.params = params;
    this.themeKind = params.themeKind ?? 2;
    this.workspace = params.workspace ?? this.workspace;
    this.configuration.workspaceOpen = this.workspace.folders.length > 0;
    const statuses = this.add(params.extensions ?? []);
    this.configuration.replace(params.config ?? {});
    this.log.info(`Extension host started: ${this.extensions.size} extension(s), Node ${process.version}`);
    // The workbench gets its answer first; activations report through "extensions.status".
    setImmediate(() => void this.activateAtStart());
    return statuses;
  }

  private async activateAtStart(): Promise<void> {
    await this.activate("*");
    for (const doc of this.documents.all()) void this.activate(`onLanguage:${doc.languageId}`);
    for (const extension of this.extensions.values()) {
      for (const event of extension.events.filter((e) => e.startsWith("workspaceContains:"))) {
        if (await this.workspaceContains(event.slice("workspaceContains:".length))) void this.activateOne(extension, event);
      }
    }
    await this.activate("onStartupFinished");
  }

  add(descriptions: ExtensionDescription[]): ExtensionStatus[] {
    for (const description of descriptions) {
      const extension = new LoadedExtension(description);
      if (this.extensions.has(extension.key)) continue;
      this.extensions.set(extension.key, extension);
      this.configuration.addDefaults(extension.manifest);
      if (extension.status.state !== "incompatible" && !this.workspace.trusted && !supportsUntrusted(extension.manifest))
        extension.status.restricted = true;
    }
    if (descriptions.length > 0) this.extensionsChanged.fire();
    // Extensions added to a running host get the start's events too; those already active are skipped.
    if (this.params && descriptions.length > 0) setImmediate(() => void this.activateAtStart());
    return [...this.extensions.values()].map((e) => e.status);
  }

  /** Forgets extensions that never activated; an active one stays (the workbench restarts the host). */
  private remove(ids: string[]): string[] {
    const removed: string[] = [];
    for (const id of ids ?? []) {
      const extension = this.extensions.get(String(id).toLowerCase());
      if (!extension || extension.activation) continue;
      this.extensions.delete(extension.key);
      removed.push(extension.id);
    }
    if (removed.length > 0) this.extensionsChanged.fire();
    return removed;
  }

  /** Activates every extension the event wakes; settles when their activations have settled. */
  async activate(event: string, onlyNew = false): Promise<void> {
    const woken = [...this.extensions.values()].filter((e) => e.wakesOn(event) && !(onlyNew && e.activation));
    await Promise.all(woken.map((e) => this.activateOne(e, event)));
  }

  activateOne(extension: LoadedExtension, reason: string): Promise<void> {
    if (extension.activation) return extension.activation;
    if (extension.status.state === "incompatible" || extension.status.restricted) return Promise.resolve();
    // Recorded before the extension's code runs: its `activate` may raise events that name it again.
    let settle: () => void = () => {};
    extension.activation = new Promise<void>((done) => (settle = done));
    void this.runActivation(extension, reason).then(settle);
    return extension.activation;
  }

  private async runActivation(extension: LoadedExtension, reason: string): Promise<void> {
    const started = performance.now();
    this.setStatus(extension, { state: "activating", reason });
    try {
      for (const dependency of extension.manifest.extensionDependencies ?? []) {
        const needed = this.extensions.get(String(dependency).toLowerCase());
        if (needed) await this.activateOne(needed, `dependency of ${extension.id}`);
      }
      if (extension.hasCode) {
        const file = extension.mainFile();
        extension.module = require(file);
        const context = createContext(extension, { dataDir: this.params?.dataDir ?? process.cwd(), workspaceId: this.workspace.id }, this.secretsOf(extension), this.apiFor(extension).extensions.getExtension(extension.id));
        extension.exports = await extension.module?.activate?.(context);
      }
      this.setStatus(extension, { state: "active", activationMs: Math.round(performance.now() - started) });
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      this.setStatus(extension, { state: "failed", error: text, activationMs: Math.round(performance.now() - started) });
      this.log.error(`Activating ${extension.id} failed: ${text}`);
    }
  }

  /** A number unique in this host, for the channels, items, sessions and handles the API makes. */
  nextId(): number {
    return ++this.lastId;
  }

  secretsOf(extension: LoadedExtension): SecretStorage {
    let storage = this.secrets.get(extension.key);
    if (!storage) this.secrets.set(extension.key, (storage = new SecretStorage(this.rpc, extension.id)));
    return storage;
  }

  private setStatus(extension: LoadedExtension, change: Partial<ExtensionStatus>): void {
    extension.status = { ...extension.status, ...change };
    this.rpc.notify("extensions.status", [extension.status]);
  }

  /** The extension whose folder holds the file. */
  extensionOfFile(file: string | undefined): LoadedExtension | undefined {
    if (!file) return undefined;
    for (const extension of this.extensions.values()) if (file.startsWith(extension.dir + path.sep)) return extension;
    return undefined;
  }

  private updateWorkspace(workspace: WireWorkspace): void {
    const before = this.workspace;
    this.workspace = workspace;
    this.configuration.workspaceOpen = workspace.folders.length > 0;
    const uris = (w: WireWorkspace) => new Set(w.folders.map((f) => f.uri));
    const added = workspace.folders.filter((f) => !uris(before).has(f.uri));
    const removed = before.folders.filter((f) => !uris(workspace).has(f.uri));
    const folder = (f: { uri: string; name: string; index: number }) => ({ uri: Uri.parse(f.uri), name: f.name, index: f.index });
    if (added.length || removed.length) this.workspaceChanged.fire({ added: added.map(folder), removed: removed.map(folder) });
    if (!before.trusted && workspace.trusted) {
      for (const extension of this.extensions.values()) if (extension.status.restricted) this.setStatus(extension, { restricted: false });
      this.trustGranted.fire();
      void this.activateAtStart();
      for (const event of this.askedWhileRestricted) void this.activate(event);
      this.askedWhileRestricted.clear();
    }
  }

  /** Runs every active extension's `deactivate`, bounded so a hanging one cannot keep the host alive. */
  async deactivateAll(limitMs: number): Promise<void> {
    const work = [...this.extensions.values()].map(async (extension) => {
      try {
        await extension.module?.deactivate?.();
      } catch {
        // The host is ending; a failing deactivate changes nothing.
      }
      for (const subscription of extension.subscriptions) {
        try {
          subscription.dispose();
        } catch {
          // As above.
        }
      }
    });
    await Promise.race([Promise.all(work), new Promise((done) => setTimeout(done, limitMs).unref())]);
  }

  /** Whether a path lies inside one of the workspace's folders (byte-exact comparison). */
  insideRoots(file: string): boolean {
    const resolved = path.resolve(file);
    return this.workspace.folders.some((f) => {
      const root = Uri.parse(f.uri).fsPath;
      return resolved === root || resolved.startsWith(root.endsWith("/") ? root : root + "/");
    });
  }
}
