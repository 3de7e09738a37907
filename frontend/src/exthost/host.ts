import { hostStateStore, storeStatuses, type HostPhase, type NodeProbe } from "../services/extensions/hostState";
import { errorMessage as messageOf } from "../ipc/errors";
import { Endpoint, type HostMessage } from "./endpoint";
import type { WireWorkspace } from "./workspaceDto";

// Starting, stopping and restarting the extension host, its first message, and what happens
// when it exits on its own: up to three restarts within five minutes, then a notice.

export interface HostStarted {
  generation: number;
  pid: number;
  node: string;
  nodeVersion: string;
  script: string;
}

export interface HostPaths {
  appRoot: string;
  dataDir: string;
  webviewPort: number;
}

/** The back end's commands the host goes through. */
export interface HostBackend {
  node(nodePath: string | null): Promise<NodeProbe>;
  paths(): Promise<HostPaths>;
  start(nodePath: string | null, onEvent: (event: unknown) => void): Promise<HostStarted>;
  send(generation: number, messages: string[]): Promise<unknown>;
  stop(): Promise<unknown>;
}

export interface ExtensionDescription {
  id: string;
  dir: string;
  manifest: unknown;
}

/** What the rest of the `init` message holds, gathered afresh for every start. */
export interface InitContext {
  appVersion: string;
  machineId: string;
  shell: string;
  themeKind: number;
  workspace: WireWorkspace;
  config: { user: Record<string, unknown>; workspace: Record<string, unknown> };
  languages: string[];
}

export interface HostSetup {
  backend: HostBackend;
  /** The enabled extensions. */
  extensions(): ExtensionDescription[];
  nodePath(): string;
  context(): Promise<InitContext>;
  /** Registers the workbench's handlers on a new connection, before `init`. */
  install(rpc: Endpoint, paths: HostPaths): void;
  afterStart(rpc: Endpoint): void;
  /** The current connection ended. */
  onStopped(): void;
  log(level: string, text: string): void;
  /** Shown after the fourth unexpected exit within five minutes. */
  crashNotice(): void;
  newSessionId(): string;
  /** Replaced in tests. */
  setTimer?: (run: () => void, ms: number) => void;
  now?: () => number;
}

export const CRASH_WINDOW_MS = 5 * 60 * 1000;
export const RESTART_DELAY_MS = 1000;
export const CRASH_RESTARTS = 3;

export const hasCode = (description: ExtensionDescription): boolean => {
  const main = (description.manifest as { main?: unknown } | null)?.main;
  return typeof main === "string" && main.trim() !== "";
};


export class ExtensionHost {
  private rpc: Endpoint | null = null;
  private starting: Promise<Endpoint | null> | null = null;
  private crashes: number[] = [];

  constructor(private readonly setup: HostSetup) {}

  /** The current connection, or null. */
  current(): Endpoint | null {
    return this.rpc;
  }

  notifyHost(method: string, ...args: unknown[]): void {
    this.rpc?.notify(method, ...args);
  }

  async ensure(reason: string): Promise<Endpoint | null> {
    return this.rpc ?? this.start(reason);
  }

  start(reason: string, evenWithoutCode = false): Promise<Endpoint | null> {
    if (this.rpc) return Promise.resolve(this.rpc);
    this.starting ??= this.run(reason, evenWithoutCode).finally(() => (this.starting = null));
    return this.starting;
  }

  async stop(): Promise<void> {
    await this.starting?.catch(() => null);
    this.phase("stopped", null);
    hostStateStore.update({ statuses: {} });
    const rpc = this.rpc;
    this.rpc = null;
    if (rpc) {
      rpc.close("The extension host was stopped");
      this.setup.onStopped();
    }
    await this.setup.backend.stop().catch(() => null);
  }

  /** A restart after the last extension with code went away leaves the host off. */
  async restart(reason: string): Promise<Endpoint | null> {
    await this.stop();
    this.crashes = [];
    return this.start(reason);
  }

  private phase(state: HostPhase, message: string | null): void {
    hostStateStore.update({ state, message });
  }

  private async run(reason: string, evenWithoutCode: boolean): Promise<Endpoint | null> {
    const { setup } = this;
    const extensions = setup.extensions();
    if (!evenWithoutCode && !extensions.some(hasCode)) {
      this.phase("off", null);
      return null;
    }
    this.phase("starting", null);
    const nodePath = setup.nodePath().trim() || null;
    const node = await setup.backend.node(nodePath).catch(() => null);
    hostStateStore.update({ node });
    if (!node || node.problem || !node.path) {
      const problem = node?.problem ?? "Node.js was not found.";
      this.phase("no-node", problem);
      setup.log("error", problem);
      return null;
    }
    let rpc: Endpoint | null = null;
    try {
      const [paths, context] = await Promise.all([setup.backend.paths(), setup.context()]);
      // Events can come before the start answers: they wait for the connection.
      const early: unknown[] = [];
      let deliver: (event: unknown) => void = (event) => early.push(event);
      const started = await setup.backend.start(nodePath, (event) => deliver(event));
      const connection = new Endpoint((messages) => setup.backend.send(started.generation, messages), setup.log);
      rpc = connection;
      connection.onUnknown = (method) => setup.log("warn", `The extension host asked for ${method}, which this version of ZUVOFORGE does not have.`);
      connection.on("log", (level: unknown, text: unknown) => setup.log(String(level), String(text)));
      connection.on("extensions.status", (statuses: unknown) => storeStatuses(statuses));
      setup.install(connection, paths);
      this.rpc = connection;
      deliver = (event) => this.onEvent(connection, event);
      for (const event of early) this.onEvent(connection, event);
      setup.log("info", `Starting the extension host (${reason}): Node ${started.nodeVersion} at ${started.node}`);
      hostStateStore.update({ statuses: {} });
      const statuses = await connection.call("init", {
        appName: "ZUVOFORGE",
        appVersion: context.appVersion || "0.0.0",
        vscodeVersion: "1.110.0",
        appRoot: paths.appRoot,
        dataDir: paths.dataDir,
        machineId: context.machineId,
        sessionId: setup.newSessionId(),
        language: "en",
        shell: context.shell,
        themeKind: context.themeKind,
        logLevel: 3,
        workspace: context.workspace,
        extensions,
        config: context.config,
        languages: context.languages,
        webviewPort: paths.webviewPort,
      });
      // Reports of activations may have been handled before this answer settled: they are newer.
      storeStatuses(statuses, true);
      hostStateStore.update({ state: "running", message: null, startedAt: (setup.now ?? Date.now)() });
      setup.afterStart(connection);
      return connection;
    } catch (error) {
      const message = messageOf(error);
      setup.log("error", `The extension host could not start: ${message}`);
      this.phase("failed", message);
      if (rpc) {
        rpc.close(message);
        if (this.rpc === rpc) {
          this.rpc = null;
          setup.onStopped();
        }
      }
      await setup.backend.stop().catch(() => null);
      return null;
    }
  }

  private onEvent(connection: Endpoint, raw: unknown): void {
    const event = raw as { event?: string; data?: unknown; code?: unknown };
    if (event?.event === "message") {
      let message: HostMessage;
      try {
        message = JSON.parse(String(event.data));
      } catch {
        return;
      }
      connection.receive(message);
    } else if (event?.event === "log") {
      this.setup.log("output", String(event.data));
    } else if (event?.event === "exit") {
      this.onExit(connection, typeof event.code === "number" ? event.code : null);
    }
  }

  private onExit(connection: Endpoint, code: number | null): void {
    if (connection.isClosed) return;
    connection.close("The extension host stopped");
    if (this.rpc !== connection) return;
    this.rpc = null;
    this.setup.onStopped();
    if (hostStateStore.get().state === "stopped") return;
    const { setup } = this;
    const now = (setup.now ?? Date.now)();
    setup.log("error", `The extension host exited${code === null ? "" : ` with code ${code}`}.`);
    this.crashes = [...this.crashes.filter((at) => now - at < CRASH_WINDOW_MS), now];
    this.phase("crashed", `The extension host stopped unexpectedly${code === null ? "" : ` (exit code ${code})`}.`);
    if (this.crashes.length <= CRASH_RESTARTS) (setup.setTimer ?? setTimeout)(() => void this.start("restart after a crash"), RESTART_DELAY_MS);
    else setup.crashNotice();
  }
}
