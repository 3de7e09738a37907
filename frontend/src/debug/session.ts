import { isRecord } from "../services/tasks/task";
import { DapClient } from "./protocolClient";
import type { SourceBreakpoint } from "./breakpoints";
import {
  bumpStopVersion, debugStore, sessionView, setBreakpointStatus, updateSession, writeConsole,
  type BreakpointStatus, type DebugThread, type StackFrame,
} from "./debugStore";
import type { DebugTransport } from "./transport";

// One debugging session: the protocol conversation with its adapter from "initialize" to the end,
// kept in the debug store for the views.

export const FRAME_LIMIT = 20;
export const STOP_GRACE_MS = 1_500;
export const NOT_ANSWERED_TEXT = "the debug adapter did not answer for it";

/** What a session needs of the workbench around it. */
export interface SessionEnv {
  /** Spawns the terminal of a "runInTerminal" request; answers its process id. */
  runInTerminal(args: Record<string, unknown>, sessionName: string): Promise<number | undefined>;
  startChild(config: Record<string, unknown>, parentId: string): Promise<boolean>;
  /** The session stopped on this frame; `reveal` unless the adapter asked to keep the focus. */
  stopped(sessionId: string, frame: StackFrame | null, reveal: boolean): void;
  /** Restart asked by a "terminated" event. */
  restart(sessionId: string): void;
  /** The session has ended; the reason (if any) is for the console. */
  ended(sessionId: string, reason?: string): void;
  /** The adapter is no longer needed. */
  stopAdapter(sessionId: string): void;
  info(text: string): void;
  error(text: string): void;
}

export interface SessionOptions {
  id: string;
  type: string;
  config: Record<string, unknown>;
  noDebug: boolean;
}

function frameOf(raw: unknown): StackFrame | null {
  if (!isRecord(raw) || typeof raw.id !== "number") return null;
  const source = isRecord(raw.source) ? raw.source : {};
  return {
    id: raw.id,
    name: typeof raw.name === "string" ? raw.name : "?",
    path: typeof source.path === "string" ? source.path : null,
    sourceName: typeof source.name === "string" ? source.name : null,
    line: typeof raw.line === "number" ? raw.line : 0,
    column: typeof raw.column === "number" ? raw.column : 0,
    subtle: raw.presentationHint === "subtle" || (isRecord(raw.source) && raw.source.presentationHint === "deemphasize"),
  };
}

export interface ExceptionFilter {
  filter: string;
  label: string;
  default?: boolean;
}

/** The exception filters an adapter offers. */
export function exceptionFilters(capabilities: Record<string, unknown>): ExceptionFilter[] {
  const list = Array.isArray(capabilities.exceptionBreakpointFilters) ? capabilities.exceptionBreakpointFilters : [];
  return list.flatMap((f) => (isRecord(f) && typeof f.filter === "string" ? [{ filter: f.filter, label: typeof f.label === "string" ? f.label : f.filter, default: f.default === true }] : []));
}

export class DebugSession {
  readonly client: DapClient;
  terminating = false;
  private endedFlag = false;
  private markInitialized!: () => void;
  private readonly initializedEvent = new Promise<void>((r) => (this.markInitialized = r));
  /** Files whose breakpoints were sent, so that removing the last one sends an empty list. */
  private readonly sentFiles = new Set<string>();

  constructor(
    readonly options: SessionOptions,
    transport: DebugTransport,
    private readonly env: SessionEnv,
  ) {
    this.client = new DapClient(transport, {
      event: (event, body) => this.onEvent(event, body),
      request: (command, args) => this.onRequest(command, args),
      closed: (error, code) => {
        if (error) this.finish(`The debug adapter failed: ${error}`);
        else if (typeof code === "number" && code !== 0 && !this.terminating) this.finish(`The debug adapter exited with code ${code}.`);
        else this.finish();
      },
    });
  }

  get id(): string {
    return this.options.id;
  }

  get ended(): boolean {
    return this.endedFlag;
  }

  private get isAttach(): boolean {
    return this.options.config.request === "attach";
  }

  private caps(): Record<string, unknown> {
    return sessionView(this.id)?.capabilities ?? {};
  }

  /** From "initialize" to "configurationDone" and the launch's answer. */
  async start(): Promise<void> {
    try {
      const capabilities = await this.client.request("initialize", {
        clientID: "vscode", clientName: "ZUVOFORGE", adapterID: this.options.type, pathFormat: "path",
        linesStartAt1: true, columnsStartAt1: true, supportsVariableType: true, supportsVariablePaging: true,
        supportsRunInTerminalRequest: true, supportsStartDebuggingRequest: true, supportsArgsCanBeInterpretedByShell: true,
        supportsInvalidatedEvent: true, supportsProgressReporting: false, supportsMemoryReferences: false, locale: "en",
      });
      updateSession(this.id, { capabilities });
      const config = this.options.noDebug ? { ...this.options.config, noDebug: true } : this.options.config;
      const launched = this.client.request(this.isAttach ? "attach" : "launch", config);
      launched.catch(() => undefined);
      await Promise.race([this.initializedEvent, launched.then(() => this.initializedEvent)]);
      await this.configure();
      await launched;
      if (sessionView(this.id)?.state === "initializing") updateSession(this.id, { state: "running" });
    } catch (error) {
      const message = (error as Error).message;
      if (!this.endedFlag) {
        this.env.error(`Debugging could not start: ${message}`);
        this.env.stopAdapter(this.id);
        this.finish(message);
      }
      throw error;
    }
  }

  /** Breakpoints, function breakpoints, exception filters, then "configurationDone". */
  private async configure(): Promise<void> {
    const { breakpoints } = debugStore.get();
    const files = new Set([...breakpoints.source.map((b) => b.path), ...this.sentFiles]);
    for (const path of files) await this.sendSourceBreakpoints(path);
    const caps = this.caps();
    if (caps.supportsFunctionBreakpoints === true) await this.sendFunctionBreakpoints();
    await this.sendExceptionFilters();
    if (caps.supportsConfigurationDoneRequest === true) await this.client.request("configurationDone");
  }

  sentPaths(): string[] {
    return [...this.sentFiles];
  }

  async sendSourceBreakpoints(path: string): Promise<void> {
    const { breakpoints, allDisabled } = debugStore.get();
    const list: SourceBreakpoint[] = allDisabled ? [] : breakpoints.source.filter((b) => b.path === path && b.enabled);
    if (list.length === 0 && !this.sentFiles.has(path)) return;
    this.sentFiles.add(path);
    const body = await this.client.request("setBreakpoints", {
      source: { path, name: path.slice(path.lastIndexOf("/") + 1) },
      breakpoints: list.map((b) => ({
        line: b.line,
        ...(b.column !== undefined && b.column > 1 ? { column: b.column } : {}),
        ...(b.condition ? { condition: b.condition } : {}),
        ...(b.hitCondition ? { hitCondition: b.hitCondition } : {}),
        ...(b.logMessage ? { logMessage: b.logMessage } : {}),
      })),
      lines: list.map((b) => b.line),
    });
    const answered = Array.isArray(body.breakpoints) ? body.breakpoints : [];
    const statuses: Record<string, BreakpointStatus> = {};
    list.forEach((b, i) => {
      const a = answered[i];
      statuses[b.id] = isRecord(a)
        ? {
            verified: a.verified === true,
            ...(typeof a.line === "number" ? { line: a.line } : {}),
            ...(typeof a.message === "string" ? { message: a.message } : {}),
            ...(typeof a.id === "number" ? { dapId: a.id } : {}),
          }
        : { verified: false, message: NOT_ANSWERED_TEXT };
    });
    setBreakpointStatus(this.id, statuses);
  }

  async sendFunctionBreakpoints(): Promise<void> {
    const { breakpoints, allDisabled } = debugStore.get();
    const list = allDisabled ? [] : breakpoints.functions.filter((f) => f.enabled);
    await this.client.request("setFunctionBreakpoints", {
      breakpoints: list.map((f) => ({ name: f.name, ...(f.condition ? { condition: f.condition } : {}), ...(f.hitCondition ? { hitCondition: f.hitCondition } : {}) })),
    });
  }

  async sendExceptionFilters(): Promise<void> {
    const filters = exceptionFilters(this.caps());
    if (filters.length === 0) return;
    const chosen = debugStore.get().breakpoints.exceptions[this.options.type] ?? {};
    await this.client.request("setExceptionBreakpoints", { filters: filters.filter((f) => chosen[f.filter] ?? f.default === true).map((f) => f.filter) });
  }

  private onEvent(event: string, body: Record<string, unknown>): void {
    switch (event) {
      case "initialized":
        this.markInitialized();
        if (sessionView(this.id)?.state !== "initializing") void this.configure().catch(() => undefined);
        return;
      case "output": {
        const category = body.category;
        if (category === "telemetry") return;
        const text = typeof body.output === "string" ? body.output.replace(/\r?\n$/, "") : "";
        if (category === "important") this.env.info(text);
        writeConsole(category === "stderr" ? "err" : category === "stdout" ? "out" : "console", text);
        return;
      }
      case "stopped":
        void this.onStopped(body);
        return;
      case "continued":
        updateSession(this.id, (s) => ({
          state: "running",
          threads: s.threads.map((t) => (body.allThreadsContinued === false && t.id !== body.threadId ? t : { ...t, stopped: false, frames: null })),
        }));
        bumpStopVersion();
        return;
      case "thread":
        if (body.reason === "exited") updateSession(this.id, (s) => ({ threads: s.threads.filter((t) => t.id !== body.threadId) }));
        return;
      case "breakpoint":
        this.onBreakpointEvent(body);
        return;
      case "capabilities":
        if (isRecord(body.capabilities)) updateSession(this.id, (s) => ({ capabilities: { ...s.capabilities, ...(body.capabilities as Record<string, unknown>) } }));
        return;
      case "exited":
        if (typeof body.exitCode === "number") {
          updateSession(this.id, { exitCode: body.exitCode as number });
          writeConsole("console", `Process exited with code ${body.exitCode}`);
        }
        return;
      case "terminated":
        // Adapters also say "terminated" in answer to our own "terminate": the stop under way
        // goes on to "disconnect" rather than counting this as a second stop.
        if (body.restart !== undefined && body.restart !== false) this.env.restart(this.id);
        else if (!this.terminating) void this.stop();
        return;
      case "invalidated":
        bumpStopVersion();
        return;
    }
  }

  private onBreakpointEvent(body: Record<string, unknown>): void {
    const bp = isRecord(body.breakpoint) ? body.breakpoint : null;
    if (!bp || typeof bp.id !== "number") return;
    const mine = debugStore.get().status[this.id] ?? {};
    const entry = Object.entries(mine).find(([, s]) => s.dapId === bp.id);
    if (!entry) return;
    setBreakpointStatus(this.id, {
      [entry[0]]: { ...entry[1], verified: bp.verified === true, ...(typeof bp.line === "number" ? { line: bp.line } : {}), ...(typeof bp.message === "string" ? { message: bp.message } : {}) },
    });
  }

  private async onStopped(body: Record<string, unknown>): Promise<void> {
    const stoppedId = typeof body.threadId === "number" ? body.threadId : null;
    let threads: DebugThread[];
    try {
      const answer = await this.client.request("threads");
      threads = (Array.isArray(answer.threads) ? answer.threads : []).flatMap((t) =>
        isRecord(t) && typeof t.id === "number" ? [{ id: t.id, name: typeof t.name === "string" ? t.name : `Thread ${t.id}`, stopped: false, frames: null }] : [],
      );
    } catch {
      threads = stoppedId === null ? [] : [{ id: stoppedId, name: `Thread ${stoppedId}`, stopped: false, frames: null }];
    }
    const reason = typeof body.reason === "string" ? body.reason : undefined;
    const description = typeof body.description === "string" ? body.description : undefined;
    threads = threads.map((t) =>
      t.id === stoppedId ? { ...t, stopped: true, reason, description } : body.allThreadsStopped === true ? { ...t, stopped: true } : t,
    );
    const threadId = stoppedId ?? threads.find((t) => t.stopped)?.id ?? threads[0]?.id ?? null;
    const frames = threadId === null ? [] : await this.loadFrames(threadId);
    threads = threads.map((t) => (t.id === threadId ? { ...t, frames } : t));
    const frame = frames.find((f) => f.path !== null || f.sourceName !== null) ?? frames[0] ?? null;
    if (this.endedFlag) return;
    updateSession(this.id, { threads, threadId, frameId: frame?.id ?? null, state: "stopped" });
    debugStore.update({ activeId: this.id });
    bumpStopVersion();
    this.env.stopped(this.id, frame, body.preserveFocusHint !== true);
  }

  /** Up to the first frames of a thread; a failure gives none. */
  async loadFrames(threadId: number): Promise<StackFrame[]> {
    try {
      const answer = await this.client.request("stackTrace", { threadId, startFrame: 0, levels: FRAME_LIMIT });
      return (Array.isArray(answer.stackFrames) ? answer.stackFrames : []).map(frameOf).filter((f): f is StackFrame => f !== null).slice(0, FRAME_LIMIT);
    } catch {
      return [];
    }
  }

  private async onRequest(command: string, args: Record<string, unknown>): Promise<unknown> {
    if (command === "runInTerminal") {
      const processId = await this.env.runInTerminal(args, sessionView(this.id)?.name ?? "Debug");
      return processId === undefined ? {} : { processId };
    }
    if (command === "startDebugging") {
      const config = isRecord(args.configuration) ? args.configuration : {};
      const child = { type: this.options.type, ...config, request: args.request ?? config.request ?? "launch" };
      if (!(await this.env.startChild(child, this.id))) throw new Error("the child debug session could not start");
      return {};
    }
    throw new Error(`ZUVOFORGE does not handle the request "${command}"`);
  }

  /** The thread stepping acts on: the current one, else the first. */
  private thread(): number | null {
    const s = sessionView(this.id);
    return s?.threadId ?? s?.threads[0]?.id ?? null;
  }

  /** continue, next, stepIn, stepOut and pause for the current thread. */
  async step(command: "continue" | "next" | "stepIn" | "stepOut" | "pause"): Promise<void> {
    const threadId = this.thread();
    if (threadId === null) return;
    if (command !== "pause") {
      updateSession(this.id, (s) => ({ state: "running", threads: s.threads.map((t) => ({ ...t, stopped: false, frames: null })) }));
      bumpStopVersion();
    }
    await this.client.request(command, { threadId });
  }

  async evaluate(expression: string, context: "repl" | "watch" | "hover"): Promise<string> {
    const s = sessionView(this.id);
    const body = await this.client.request("evaluate", {
      expression, context, ...(s?.state === "stopped" && s.frameId !== null ? { frameId: s.frameId } : {}),
    });
    return typeof body.result === "string" ? body.result : "";
  }

  /** Ends the debuggee and the adapter; asked again while ending, ends at once. */
  async stop(): Promise<void> {
    if (this.endedFlag) return;
    if (this.terminating) {
      this.env.stopAdapter(this.id);
      this.finish();
      return;
    }
    this.terminating = true;
    if (this.caps().supportsTerminateRequest === true && !this.isAttach) await this.client.request("terminate").catch(() => undefined);
    if (this.endedFlag) return;
    await this.client.request("disconnect", { restart: false, terminateDebuggee: !this.isAttach }).catch(() => undefined);
    if (this.endedFlag) return;
    this.env.stopAdapter(this.id);
    setTimeout(() => this.finish(), STOP_GRACE_MS);
  }

  /** Closes the client and hands the session back to its owner, once. */
  finish(reason?: string): void {
    if (this.endedFlag) return;
    this.endedFlag = true;
    this.client.close();
    this.env.ended(this.id, reason);
  }
}
