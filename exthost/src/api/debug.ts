// `debug`: configuration providers, adapter descriptor factories and trackers, the sessions the
// workbench runs, breakpoints, and the relay of protocol messages between the workbench's client
// and the adapters this host starts.
import * as path from "node:path";
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { Emitter } from "../event";
import { Location, Position, Uri } from "../types";
import { startAdapter, type AdapterConnection, type AdapterDescriptor } from "./debugAdapters";
import { Breakpoint, DebugAdapterExecutable, DebugConfigurationProviderTriggerKind, FunctionBreakpoint, SourceBreakpoint } from "./debugTypes";

type Config = Record<string, any>;

interface Provider {
  provideDebugConfigurations?(folder: unknown, token: unknown): Config[] | undefined | null | PromiseLike<Config[] | undefined | null>;
  resolveDebugConfiguration?(folder: unknown, config: Config, token: unknown): Config | undefined | null | PromiseLike<Config | undefined | null>;
  resolveDebugConfigurationWithSubstitutedVariables?(folder: unknown, config: Config, token: unknown): Config | undefined | null | PromiseLike<Config | undefined | null>;
}

interface Factory {
  createDebugAdapterDescriptor(session: unknown, executable: DebugAdapterExecutable | undefined): AdapterDescriptor | undefined | null | PromiseLike<AdapterDescriptor | undefined | null>;
}

interface Tracker {
  onWillStartSession?(): void;
  onWillReceiveMessage?(message: unknown): void;
  onDidSendMessage?(message: unknown): void;
  onWillStopSession?(): void;
  onError?(error: Error): void;
  onExit?(code: number | undefined, signal: string | undefined): void;
}

interface TrackerFactory {
  createDebugAdapterTracker(session: unknown): Tracker | undefined | null | PromiseLike<Tracker | undefined | null>;
}

interface Descriptor {
  id: string;
  type: string;
  name: string;
  configuration: Config;
  folder: string;
  parentId: string | null;
}

interface Running {
  session: any;
  adapter: AdapterConnection | null;
  trackers: Tracker[];
}

/** Events that the client handles itself; any other event an adapter sends is an extension's custom one. */
const STANDARD_EVENTS = new Set([
  "initialized", "stopped", "continued", "exited", "terminated", "thread", "output", "breakpoint", "module", "loadedSource",
  "process", "capabilities", "progressStart", "progressUpdate", "progressEnd", "invalidated", "memory",
]);

const STOP_GRACE_MS = 2000;

function removeFrom<T>(list: T[], entry: T): void {
  const at = list.indexOf(entry);
  if (at >= 0) list.splice(at, 1);
}

function callEach<T>(list: T[], call: (item: T) => void): void {
  for (const item of list) {
    try {
      call(item);
    } catch (error) {
      console.error("[exthost] debug tracker failed:", error);
    }
  }
}

/** The host's debugging state, shared by every extension's `debug` namespace. */
export class DebugHub {
  readonly providers: { type: string; provider: Provider; trigger: number }[] = [];
  readonly factories = new Map<string, Factory>();
  readonly trackerFactories: { type: string; factory: TrackerFactory }[] = [];
  readonly sessions = new Map<string, Running>();
  readonly breakpoints = new Map<string, Breakpoint>();
  activeId: string | null = null;
  readonly activeChanged = new Emitter<any>();
  readonly started = new Emitter<any>();
  readonly terminated = new Emitter<any>();
  readonly customEvent = new Emitter<any>();
  readonly breakpointsChanged = new Emitter<{ added: Breakpoint[]; removed: Breakpoint[]; changed: Breakpoint[] }>();

  constructor(private readonly host: Host) {
    const rpc = host.rpc;
    rpc.on("debug.provideConfigurations", (type: string, folder: string | null, token) => this.provideConfigurations(type, folder, token));
    rpc.on("debug.resolveConfiguration", (folder: string | null, type: string, config: Config, substituted: boolean, token) => this.resolveConfiguration(folder, type, config, substituted === true, token));
    rpc.on("debug.startAdapter", (descriptor: Descriptor) => this.start(descriptor));
    rpc.on("debug.send", (id: string, message: unknown) => this.send(id, message));
    rpc.on("debug.stopAdapter", (id: string) => this.stop(id));
    rpc.on("debug.sessionStarted", (descriptor: Descriptor) => this.started.fire(this.sessionFor(descriptor)));
    rpc.on("debug.sessionEnded", (id: string) => this.ended(id));
    rpc.on("debug.activeSession", (id: string | null) => {
      this.activeId = typeof id === "string" ? id : null;
      this.activeChanged.fire(this.active());
    });
    rpc.on("debug.breakpoints", (list: unknown[]) => this.replaceBreakpoints(Array.isArray(list) ? list : []));
    // Adapters are this process's children: when it ends, so do they and their debuggees.
    process.once("exit", () => {
      for (const running of this.sessions.values()) running.adapter?.kill();
    });
  }

  active(): any {
    return this.activeId === null ? undefined : this.sessions.get(this.activeId)?.session;
  }

  private folderOf(uri: string | null | undefined): any {
    const folders = this.host.workspace.folders;
    const found = folders.find((f) => f.uri === uri) ?? folders[0];
    return found ? { uri: Uri.parse(found.uri), name: found.name, index: found.index } : undefined;
  }

  private providersOf(type: string, trigger?: number): Provider[] {
    return this.providers.filter((p) => (p.type === type || p.type === "*") && (trigger === undefined || p.trigger === trigger)).map((p) => p.provider);
  }

  private async provideConfigurations(type: string, folder: string | null, token: unknown): Promise<Config[]> {
    await this.host.activate("onDebugInitialConfigurations");
    await this.host.activate(`onDebugResolve:${type}`);
    const found: Config[] = [];
    for (const provider of this.providersOf(type, DebugConfigurationProviderTriggerKind.Initial)) {
      const list = await provider.provideDebugConfigurations?.(this.folderOf(folder), token);
      if (Array.isArray(list)) found.push(...list);
    }
    return found;
  }

  /** `{config}`, `{aborted}` (an undefined answer) or `{openLaunchJson}` (a null answer). */
  private async resolveConfiguration(folder: string | null, type: string, config: Config, substituted: boolean, token: unknown) {
    await this.host.activate("onDebug");
    if (type) await this.host.activate(`onDebugResolve:${type}`);
    let current: Config | null | undefined = config;
    const kind = typeof config?.type === "string" && config.type ? config.type : type;
    for (const provider of this.providersOf(kind)) {
      const resolve = substituted ? provider.resolveDebugConfigurationWithSubstitutedVariables : provider.resolveDebugConfiguration;
      if (!resolve) continue;
      current = await resolve.call(provider, this.folderOf(folder), current as Config, token);
      if (current === undefined) return { aborted: true };
      if (current === null) return { openLaunchJson: true };
    }
    return { config: current };
  }

  private sessionFor(descriptor: Descriptor): any {
    const known = this.sessions.get(descriptor.id);
    if (known) return known.session;
    const hub = this;
    const session = {
      id: descriptor.id,
      type: descriptor.type,
      name: descriptor.name,
      configuration: descriptor.configuration,
      workspaceFolder: this.folderOf(descriptor.folder),
      get parentSession() {
        return descriptor.parentId ? hub.sessions.get(descriptor.parentId)?.session : undefined;
      },
      customRequest: () => Promise.reject(new Error("DebugSession.customRequest is not offered: ZUVOFORGE does not offer this part of the extension API.")),
      getDebugProtocolBreakpoint: () => Promise.resolve(undefined),
    };
    this.sessions.set(descriptor.id, { session, adapter: null, trackers: [] });
    return session;
  }

  /** The executable that `contributes.debuggers` names for the type, with the manifest's Linux part. */
  private contributedExecutable(type: string): DebugAdapterExecutable | undefined {
    for (const extension of this.host.extensions.values()) {
      for (const entry of extension.manifest.contributes?.debuggers ?? []) {
        if (entry?.type !== type) continue;
        const merged = { ...entry, ...(entry.linux ?? {}) };
        if (typeof merged.program !== "string" && typeof merged.runtime !== "string") continue;
        const program = typeof merged.program === "string" ? path.resolve(extension.dir, merged.program) : undefined;
        const args = Array.isArray(merged.args) ? merged.args.map(String) : [];
        if (typeof merged.runtime === "string") {
          const runtimeArgs = Array.isArray(merged.runtimeArgs) ? merged.runtimeArgs.map(String) : [];
          return new DebugAdapterExecutable(merged.runtime, [...runtimeArgs, ...(program ? [program] : []), ...args]);
        }
        return new DebugAdapterExecutable(program as string, args);
      }
    }
    return undefined;
  }

  private async start(descriptor: Descriptor): Promise<{ id: string }> {
    // A start without a resolve first (an extension's own startDebugging) still wakes the debugger's extension.
    await this.host.activate("onDebug");
    await this.host.activate(`onDebugResolve:${descriptor.type}`);
    await this.host.activate(`onDebugAdapterProtocolTracker:${descriptor.type}`);
    const session = this.sessionFor(descriptor);
    const running = this.sessions.get(descriptor.id) as Running;
    const executable = this.contributedExecutable(descriptor.type);
    const factory = this.factories.get(descriptor.type);
    const chosen = (factory ? await factory.createDebugAdapterDescriptor(session, executable) : undefined) ?? executable;
    if (!chosen) throw new Error(`no installed extension offers a debug adapter of type "${descriptor.type}"`);
    for (const entry of this.trackerFactories.filter((t) => t.type === descriptor.type || t.type === "*")) {
      const tracker = await entry.factory.createDebugAdapterTracker(session);
      if (tracker) running.trackers.push(tracker);
    }
    callEach(running.trackers, (t) => t.onWillStartSession?.());
    const cwd = this.folderOf(descriptor.folder)?.uri.fsPath;
    running.adapter = await startAdapter(chosen, cwd, {
      message: (message) => {
        callEach(running.trackers, (t) => t.onDidSendMessage?.(message));
        if (message.type === "event" && typeof message.event === "string" && !STANDARD_EVENTS.has(message.event))
          this.customEvent.fire({ session, event: message.event, body: message.body });
        this.host.rpc.notify("debug.message", descriptor.id, message);
      },
      exit: (code, error) => {
        if (error) callEach(running.trackers, (t) => t.onError?.(new Error(error)));
        callEach(running.trackers, (t) => t.onExit?.(code ?? undefined, undefined));
        running.adapter = null;
        this.host.rpc.notify("debug.adapterExit", descriptor.id, code, error);
      },
    });
    return { id: descriptor.id };
  }

  private send(id: string, message: unknown): void {
    const running = this.sessions.get(id);
    if (!running?.adapter) return;
    callEach(running.trackers, (t) => t.onWillReceiveMessage?.(message));
    running.adapter.send(message);
  }

  private stop(id: string): void {
    const running = this.sessions.get(id);
    if (!running?.adapter) return;
    callEach(running.trackers, (t) => t.onWillStopSession?.());
    running.adapter.stop(STOP_GRACE_MS);
  }

  private ended(id: string): void {
    const running = this.sessions.get(id);
    if (!running) return;
    this.sessions.delete(id);
    running.adapter?.stop(STOP_GRACE_MS);
    this.terminated.fire(running.session);
  }

  private replaceBreakpoints(list: any[]): void {
    const before = this.breakpoints;
    const next = new Map<string, Breakpoint>();
    const added: Breakpoint[] = [];
    const changed: Breakpoint[] = [];
    for (const dto of list) {
      if (typeof dto?.id !== "string") continue;
      const made = fromDto(dto);
      const old = before.get(dto.id);
      if (!old) added.push(made);
      else if (JSON.stringify(toDto(old)) !== JSON.stringify(toDto(made))) changed.push(made);
      next.set(dto.id, old && !changed.includes(made) ? old : made);
    }
    const removed = [...before.values()].filter((b) => !next.has(b.id));
    this.breakpoints.clear();
    for (const [id, bp] of next) this.breakpoints.set(id, bp);
    if (added.length || removed.length || changed.length) this.breakpointsChanged.fire({ added, removed, changed });
  }
}

function fromDto(dto: any): Breakpoint {
  const made =
    typeof dto.functionName === "string"
      ? new FunctionBreakpoint(dto.functionName, dto.enabled !== false, dto.condition, dto.hitCondition, dto.logMessage)
      : new SourceBreakpoint(new Location(Uri.parse(String(dto.uri)), new Position(Math.max(0, (dto.line ?? 1) - 1), Math.max(0, (dto.column ?? 1) - 1))), dto.enabled !== false, dto.condition, dto.hitCondition, dto.logMessage);
  return Breakpoint.withId(made, dto.id);
}

/** The workbench's form: lines and columns from 1. */
function toDto(bp: Breakpoint): Record<string, unknown> {
  const common = { id: bp.id, enabled: bp.enabled, condition: bp.condition, hitCondition: bp.hitCondition, logMessage: bp.logMessage };
  if (bp instanceof FunctionBreakpoint) return { ...common, functionName: bp.functionName };
  const at = (bp as SourceBreakpoint).location;
  return { ...common, uri: at.uri.toString(), line: at.range.start.line + 1, column: at.range.start.character + 1 };
}

export function createDebug(host: Host, hub: DebugHub, extension: LoadedExtension | undefined) {
  const keep = <T extends { dispose(): void }>(d: T): T => {
    extension?.subscriptions.push(d);
    return d;
  };
  const console = {
    append: (text: string) => void host.rpc.call("debug.console", String(text)).catch(() => undefined),
    appendLine: (text: string) => void host.rpc.call("debug.console", `${text}\n`).catch(() => undefined),
  };
  return {
    get activeDebugSession() {
      return hub.active();
    },
    activeDebugConsole: console,
    get activeStackItem() {
      return undefined;
    },
    get breakpoints() {
      return [...hub.breakpoints.values()];
    },
    onDidChangeActiveDebugSession: hub.activeChanged.event,
    onDidStartDebugSession: hub.started.event,
    onDidTerminateDebugSession: hub.terminated.event,
    onDidReceiveDebugSessionCustomEvent: hub.customEvent.event,
    onDidChangeBreakpoints: hub.breakpointsChanged.event,
    onDidChangeActiveStackItem: new Emitter<unknown>().event,
    registerDebugConfigurationProvider(type: string, provider: Provider, trigger = DebugConfigurationProviderTriggerKind.Initial) {
      const entry = { type: String(type), provider, trigger };
      hub.providers.push(entry);
      return keep({ dispose: () => removeFrom(hub.providers, entry) });
    },
    registerDebugAdapterDescriptorFactory(type: string, factory: Factory) {
      if (hub.factories.has(type)) throw new Error(`a debug adapter descriptor factory for "${type}" is already registered`);
      hub.factories.set(type, factory);
      return keep({ dispose: () => void (hub.factories.get(type) === factory && hub.factories.delete(type)) });
    },
    registerDebugAdapterTrackerFactory(type: string, factory: TrackerFactory) {
      const entry = { type: String(type), factory };
      hub.trackerFactories.push(entry);
      return keep({ dispose: () => removeFrom(hub.trackerFactories, entry) });
    },
    async startDebugging(_folder: unknown, nameOrConfig: string | Config, parentOrOptions?: any): Promise<boolean> {
      const options = parentOrOptions && typeof parentOrOptions === "object" && "id" in parentOrOptions && "type" in parentOrOptions ? { parentSession: parentOrOptions } : (parentOrOptions ?? {});
      const name = typeof nameOrConfig === "string" ? nameOrConfig : null;
      const config = typeof nameOrConfig === "string" ? null : nameOrConfig;
      const answer = await host.rpc.call("debug.start", name, config, { noDebug: options.noDebug === true, parentId: options.parentSession?.id ?? null });
      return answer === true;
    },
    async stopDebugging(session?: { id: string }): Promise<void> {
      await host.rpc.call("debug.stop", session?.id ?? null);
    },
    addBreakpoints(list: Breakpoint[]): void {
      void host.rpc.call("debug.addBreakpoints", list.map(toDto)).catch(() => undefined);
    },
    removeBreakpoints(list: Breakpoint[]): void {
      void host.rpc.call("debug.removeBreakpoints", list.map((b) => b.id)).catch(() => undefined);
    },
    asDebugSourceUri(source: { path?: string; sourceReference?: number }) {
      if (source.sourceReference && source.sourceReference > 0) return Uri.parse(`debug:${encodeURIComponent(source.path ?? "")}?ref=${source.sourceReference}`);
      return Uri.file(source.path ?? "");
    },
  };
}
