import { CancelledError } from "../services/tasks/variables";
import { debugStore, sessionView, bumpStopVersion, writeConsole, type SessionView } from "./debugStore";
import { launchProblemsText, type LaunchFile } from "./launchJson";
import { DebugSession, type SessionEnv } from "./session";
import type { DebugTransport } from "./transport";

// Starting, stopping and restarting debugging sessions: which configuration, the tasks around it,
// compounds, and the sessions' ends.

export const NO_FOLDER_TEXT = "Open a folder to debug.";
export const RESTRICTED_TEXT = "Debugging is disabled in Restricted Mode. Trust this folder to debug.";
export const NO_HOST_TEXT = "Debugging needs the extension host, which is not running. Install a debugger extension and check Developer: Show Extension Host Log.";
export const NO_DEBUGGER_TEXT = "No debugger is installed. Install an extension that debugs your language (Python, PowerShell, …) from the Extensions view.";
export const NO_TYPE_TEXT = "The launch configuration names no debug type.";
export const HOST_STOPPED_TEXT = "the extension host stopped";
export const RESTART_PAUSE_MS = 300;

export const noConfigurationText = (name: string) => `There is no launch configuration "${name}".`;

/** Sent to the extension host: what to start an adapter for. */
export interface SessionDescriptor {
  id: string;
  type: string;
  name: string;
  configuration: Record<string, unknown>;
  folder: string;
  parentId: string | null;
}

/** A debugger that an extension contributes. */
export interface Debugger {
  type: string;
  label: string;
  languages: string[];
  initialConfigurations: Record<string, unknown>[];
  configurationSnippets: { label: string; description?: string; body: Record<string, unknown> }[];
}

/** Where adapters come from: the extension host once it runs. */
export interface AdapterSource {
  running(): boolean;
  debuggers(): Debugger[];
  /** The configuration as the debugger resolves it; null: stop quietly; "openLaunchJson": open it for the type. */
  resolve(config: Record<string, unknown>, substituted: boolean, type?: string): Promise<Record<string, unknown> | null | "openLaunchJson">;
  /** The debugger's own configurations for a new launch.json. */
  provideConfigurations(type: string): Promise<Record<string, unknown>[]>;
  start(descriptor: SessionDescriptor): Promise<DebugTransport>;
  stop(sessionId: string): void;
  notify(method: string, params: unknown): void;
}

export type PreTaskOutcome = { kind: "ok" } | { kind: "missing" } | { kind: "cancelled" } | { kind: "failed"; error: string };

/** What the sessions need of the workbench. */
export interface DebugEnv extends Pick<SessionEnv, "runInTerminal" | "stopped" | "info" | "error"> {
  folder(): string | null;
  trusted(): boolean;
  readLaunch(): Promise<LaunchFile>;
  warn(text: string): void;
  /** Asks with "Cancel" and "Debug Anyway"; true goes on. */
  debugAnyway(title: string, detail: string): Promise<boolean>;
  runTask(name: string): Promise<PreTaskOutcome>;
  substitute(config: Record<string, unknown>, launch: LaunchFile): Promise<Record<string, unknown>>;
  openLaunchJson(type: string): void;
  openConsole(): void;
  delay(ms: number): Promise<void>;
  /** The user's choice among several debuggers, those of the active editor's language first. */
  chooseDebugger(debuggers: Debugger[]): Promise<Debugger | undefined>;
}

export interface StartOptions {
  config?: string | Record<string, unknown>;
  noDebug?: boolean;
  parentId?: string | null;
}

interface Live {
  session: DebugSession;
  original: Record<string, unknown>;
  noDebug: boolean;
  postDebugTask: string | null;
}

export class DebugService {
  private counter = 0;
  private consoleOpened = false;
  private readonly live = new Map<string, Live>();

  constructor(
    private readonly env: DebugEnv,
    private readonly adapters: AdapterSource,
  ) {}

  session(id: string): DebugSession | null {
    return this.live.get(id)?.session ?? null;
  }

  sessions(): DebugSession[] {
    return [...this.live.values()].map((l) => l.session);
  }

  /** Whether a session started. */
  async startDebugging(options: StartOptions = {}): Promise<boolean> {
    if (!this.env.folder()) {
      this.env.info(NO_FOLDER_TEXT);
      return false;
    }
    if (!this.env.trusted()) {
      this.env.error(RESTRICTED_TEXT);
      return false;
    }
    const launch = await this.env.readLaunch();
    if (launch.problems.length > 0) this.env.warn(launchProblemsText(launch.problems));
    const chosen = options.config ?? debugStore.get().breakpoints.selected ?? undefined;
    if (typeof chosen === "string") {
      const compound = launch.compounds.find((c) => c.name === chosen);
      if (compound) return this.startCompound(compound.configurations, compound.preLaunchTask, launch, options);
      const config = launch.configurations.find((c) => c.name === chosen);
      if (!config) {
        if (options.config !== undefined) {
          this.env.error(noConfigurationText(chosen));
          return false;
        }
        return this.startOne(launch.configurations[0] ?? {}, launch, options);
      }
      return this.startOne(config, launch, options);
    }
    return this.startOne(chosen ?? launch.configurations[0] ?? {}, launch, options);
  }

  private async startCompound(names: string[], preLaunchTask: string | undefined, launch: LaunchFile, options: StartOptions): Promise<boolean> {
    if (preLaunchTask && !(await this.preLaunch(preLaunchTask))) return false;
    const started = await Promise.all(
      names.map((name) => {
        const config = launch.configurations.find((c) => c.name === name);
        if (!config) {
          this.env.error(noConfigurationText(name));
          return false;
        }
        return this.startOne(config, launch, options).catch(() => false);
      }),
    );
    return started.some(Boolean);
  }

  private async startOne(config: Record<string, unknown>, launch: LaunchFile, options: StartOptions): Promise<boolean> {
    if (!this.adapters.running()) {
      this.env.error(NO_HOST_TEXT);
      return false;
    }
    try {
      let type = typeof config.type === "string" && config.type !== "" ? config.type : undefined;
      if (!type) {
        const debuggers = this.adapters.debuggers();
        if (debuggers.length === 0) {
          this.env.info(NO_DEBUGGER_TEXT);
          return false;
        }
        type = (debuggers.length === 1 ? debuggers[0] : await this.env.chooseDebugger(debuggers))?.type;
        if (!type) return false;
      }
      let resolved = await this.resolved(config, false, type);
      if (!resolved) return false;
      resolved = await this.resolved(await this.env.substitute(resolved, launch), true);
      if (!resolved) return false;
      const pre = typeof resolved.preLaunchTask === "string" ? resolved.preLaunchTask : null;
      if (pre && !(await this.preLaunch(pre))) return false;
      return await this.startSession(resolved, options.noDebug === true, options.parentId ?? null);
    } catch (error) {
      if (error instanceof CancelledError) return false;
      this.env.error(`Debugging could not start: ${(error as Error).message}`);
      return false;
    }
  }

  private async resolved(config: Record<string, unknown>, substituted: boolean, type?: string): Promise<Record<string, unknown> | null> {
    const answer = await this.adapters.resolve(config, substituted, type);
    if (answer === null) return null;
    if (answer === "openLaunchJson") {
      this.env.openLaunchJson(type ?? (typeof config.type === "string" ? config.type : ""));
      return null;
    }
    if (typeof answer.type !== "string" || answer.type === "") throw new Error(NO_TYPE_TEXT);
    return answer;
  }

  /** Runs the task before debugging; false when debugging should not go on. */
  private async preLaunch(name: string): Promise<boolean> {
    const outcome = await this.env.runTask(name);
    if (outcome.kind === "ok") return true;
    if (outcome.kind === "cancelled") return false;
    if (outcome.kind === "missing") return this.env.debugAnyway(`Could not find the task "${name}".`, "The preLaunchTask of the configuration is not in tasks.json or detected tasks.");
    return this.env.debugAnyway(`The preLaunchTask "${name}" failed.`, outcome.error);
  }

  private async startSession(config: Record<string, unknown>, noDebug: boolean, parentId: string | null): Promise<boolean> {
    const id = `debug-${++this.counter}`;
    const type = String(config.type);
    const name = typeof config.name === "string" && config.name !== "" ? config.name : type;
    const view: SessionView = {
      id, name, type, parentId, config, state: "initializing", capabilities: {}, threads: [], threadId: null, frameId: null, noDebug, exitCode: null,
    };
    debugStore.set((st) => ({ ...st, sessions: [...st.sessions, view], activeId: id }));
    this.adapters.notify("debug.activeSession", id);
    const descriptor: SessionDescriptor = { id, type, name, configuration: config, folder: `file://${this.env.folder() ?? ""}`, parentId };
    let transport: DebugTransport;
    try {
      transport = await this.adapters.start(descriptor);
    } catch (error) {
      const message = (error as Error).message;
      this.removeSession(id, `the debug adapter could not start: ${message}`);
      this.env.error(`Debugging could not start: ${message}`);
      return false;
    }
    const session = new DebugSession({ id, type, config, noDebug }, transport, this.sessionEnv());
    this.live.set(id, { session, original: config, noDebug, postDebugTask: typeof config.postDebugTask === "string" ? config.postDebugTask : null });
    this.adapters.notify("debug.sessionStarted", descriptor);
    if (!this.consoleOpened) {
      this.consoleOpened = true;
      this.env.openConsole();
    }
    try {
      await session.start();
      return true;
    } catch {
      return false;
    }
  }

  private sessionEnv(): SessionEnv {
    return {
      runInTerminal: (args, name) => this.env.runInTerminal(args, name),
      stopped: (id, frame, reveal) => this.env.stopped(id, frame, reveal),
      info: (text) => this.env.info(text),
      error: (text) => this.env.error(text),
      startChild: (config, parentId) => this.startDebugging({ config, parentId }),
      restart: (id) => void this.restartDebugging(id),
      stopAdapter: (id) => this.adapters.stop(id),
      ended: (id, reason) => this.ended(id, reason),
    };
  }

  private removeSession(id: string, reason?: string): void {
    if (reason) writeConsole("error", reason);
    debugStore.set((st) => {
      const sessions = st.sessions.filter((s) => s.id !== id);
      const { [id]: _gone, ...status } = st.status;
      return { ...st, sessions, status, activeId: st.activeId === id ? (sessions[sessions.length - 1]?.id ?? null) : st.activeId };
    });
    bumpStopVersion();
    this.adapters.notify("debug.sessionEnded", id);
    this.adapters.notify("debug.activeSession", debugStore.get().activeId);
  }

  private ended(id: string, reason?: string): void {
    const live = this.live.get(id);
    this.live.delete(id);
    this.removeSession(id, reason);
    const post = live?.postDebugTask;
    if (post) {
      void this.env.runTask(post).then((o) => {
        if (o.kind === "missing") this.env.error(`Could not find the postDebugTask "${post}".`);
      });
    }
  }

  /** Stops a session (default the active one) after its children; a second stop ends it at once. */
  async stopDebugging(id: string | null = debugStore.get().activeId): Promise<void> {
    if (id === null) return;
    const children = debugStore.get().sessions.filter((s) => s.parentId === id).map((s) => s.id);
    await Promise.all(children.map((c) => this.stopDebugging(c)));
    await this.live.get(id)?.session.stop();
  }

  async restartDebugging(id: string | null = debugStore.get().activeId): Promise<void> {
    const live = id === null ? undefined : this.live.get(id);
    if (!live || id === null) return;
    if (sessionView(id)?.capabilities.supportsRestartRequest === true) {
      await live.session.client.request("restart", { arguments: live.original }).catch((e: Error) => this.env.error(e.message));
      return;
    }
    await live.session.stop();
    await this.env.delay(RESTART_PAUSE_MS);
    await this.startDebugging({ config: live.original, noDebug: live.noDebug });
  }

  /** The active session's answer for the console or a watch, or the error's text. */
  async evaluate(expression: string, context: "repl" | "watch" | "hover"): Promise<{ ok: boolean; text: string }> {
    const id = debugStore.get().activeId;
    const session = id === null ? null : this.session(id);
    if (!session) return { ok: false, text: "not available (no debug session)" };
    try {
      return { ok: true, text: await session.evaluate(expression, context) };
    } catch (error) {
      return { ok: false, text: (error as Error).message };
    }
  }

  /** The console's input: the expression, then its result or error. */
  async evaluateInConsole(expression: string): Promise<void> {
    writeConsole("input", `> ${expression}`);
    const answer = await this.evaluate(expression, "repl");
    writeConsole(answer.ok ? "result" : "error", answer.text);
  }

  /** Sends one file's breakpoints (or all of them, or the exception filters) to every session. */
  async resendBreakpoints(paths: readonly string[] | "all" | "exceptions"): Promise<void> {
    if (paths === "exceptions") {
      await Promise.all(this.sessions().map((s) => s.sendExceptionFilters().catch(() => undefined)));
      return;
    }
    await Promise.all(
      this.sessions().map(async (s) => {
        const files = paths === "all" ? new Set([...debugStore.get().breakpoints.source.map((b) => b.path), ...s.sentPaths()]) : paths;
        for (const path of files) await s.sendSourceBreakpoints(path).catch(() => undefined);
        if (sessionView(s.id)?.capabilities.supportsFunctionBreakpoints === true) await s.sendFunctionBreakpoints().catch(() => undefined);
      }),
    );
  }

  /** The host went away: every session ends. */
  hostStopped(): void {
    for (const s of this.sessions()) s.finish(HOST_STOPPED_TEXT);
  }
}
