// @vitest-environment node
import { beforeEach, describe, expect, it } from "vitest";
import { DebugService, HOST_STOPPED_TEXT, type AdapterSource } from "../../src/debug/debugService";
import { debugStore, INITIAL_DEBUG_STATE } from "../../src/debug/debugStore";
import { bridgeDebugHost, contributedDebuggers } from "../../src/debug/hostAdapters";
import type { HostChannel } from "../../src/services/tasks/hostChannel";
import { harness } from "./harness";

// Debugging through the extension host's relay: a channel that plays the host, with an adapter
// behind it that answers every request.

type Message = Record<string, any>;

class FakeHost implements HostChannel {
  readonly handlers = new Map<string, (...args: any[]) => unknown>();
  readonly notified: [string, unknown[]][] = [];
  readonly calls: [string, unknown[]][] = [];
  /** Per session, what the adapter does with a request: answer it, plus any events. */
  adapterSays: (request: Message) => Message[] = (r) => [{ type: "response", request_seq: r.seq, command: r.command, success: true, body: {} }, ...(r.command === "initialize" ? [{ type: "event", event: "initialized" }] : [])];
  beforeStart: (id: string) => void = () => undefined;
  resolveAnswer: (config: Message) => unknown = (config) => ({ config });

  on(method: string, handler: (...args: any[]) => unknown): void {
    this.handlers.set(method, handler);
  }

  async call<T>(method: string, ...args: unknown[]): Promise<T> {
    this.calls.push([method, args]);
    if (method === "debug.resolveConfiguration") return this.resolveAnswer(args[2] as Message) as T;
    if (method === "debug.startAdapter") {
      const id = (args[0] as { id: string }).id;
      this.beforeStart(id);
      return { id } as T;
    }
    return null as T;
  }

  notify(method: string, ...args: unknown[]): void {
    this.notified.push([method, args]);
    if (method !== "debug.send") return;
    const [id, request] = args as [string, Message];
    let seq = 1000;
    for (const m of this.adapterSays(request)) queueMicrotask(() => this.fromHost("debug.message", id, { seq: seq++, ...m }));
  }

  fromHost(method: string, ...args: unknown[]): unknown {
    return this.handlers.get(method)?.(...args);
  }

  sent(method: string): unknown[][] {
    return this.notified.filter(([m]) => m === method).map(([, a]) => a);
  }
}

function bridged(host = new FakeHost()) {
  const h = harness({});
  let current: AdapterSource | null = null;
  const forward: AdapterSource = {
    running: () => current !== null,
    debuggers: () => [],
    resolve: (c, s, t) => current!.resolve(c, s, t),
    provideConfigurations: (t) => current!.provideConfigurations(t),
    start: (d) => current!.start(d),
    stop: (id) => current?.stop(id),
    notify: (m, p) => current?.notify(m, p),
  };
  const service = new DebugService(h.env, forward);
  const undo = bridgeDebugHost(host, service, () => [], (s) => {
    if (s === null) service.hostStopped();
    current = s;
  });
  return { host, service, env: h.env, undo };
}

const settle = () => new Promise((r) => setTimeout(r, 10));
const consoleText = () => debugStore.get().console.map((l) => `${l.kind}:${l.text}`);

describe("debugging through the host", () => {
  beforeEach(() => debugStore.set(INITIAL_DEBUG_STATE));

  it("starts a session over the relay: messages before the client listens are kept, requests go out as debug.send in order", async () => {
    const host = new FakeHost();
    host.beforeStart = (id) => host.fromHost("debug.message", id, { seq: 1, type: "event", event: "output", body: { category: "stdout", output: "early" } });
    const { service } = bridged(host);
    expect(await service.startDebugging({ config: "App" })).toBe(true);
    expect(host.sent("debug.send").map(([, m]) => (m as Message).command)).toEqual(["initialize", "launch"]);
    expect(host.sent("debug.send").map(([, m]) => (m as Message).seq)).toEqual([1, 2]);
    expect(consoleText()).toContain("out:early");
    expect(host.sent("debug.sessionStarted")[0][0]).toMatchObject({ id: "debug-1", type: "mock", name: "App" });
    expect(debugStore.get().sessions[0].state).toBe("running");
  });

  it("ends a session by the adapter's exit: a failure, a code, and the host's stop each say why", async () => {
    const cases: [string, (host: FakeHost, id: string) => void, string | null][] = [
      ["error", (host, id) => host.fromHost("debug.adapterExit", id, null, "spawn python3 ENOENT"), "error:The debug adapter failed: spawn python3 ENOENT"],
      ["code", (host, id) => host.fromHost("debug.adapterExit", id, 3, null), "error:The debug adapter exited with code 3."],
      ["clean", (host, id) => host.fromHost("debug.adapterExit", id, 0, null), null],
      ["host", (_host, _id) => undefined, `error:${HOST_STOPPED_TEXT}`],
    ];
    for (const [label, end, line] of cases) {
      debugStore.set(INITIAL_DEBUG_STATE);
      const b = bridged();
      await b.service.startDebugging({ config: "App" });
      const id = debugStore.get().sessions[0].id;
      if (label === "host") b.undo();
      else end(b.host, id);
      await settle();
      expect(debugStore.get().sessions, label).toEqual([]);
      expect(consoleText().filter((l) => l.startsWith("error:")), label).toEqual(line ? [line] : []);
      expect(b.host.sent("debug.sessionEnded"), label).toEqual([[id]]);
    }
  });

  it("follows the host's answers to resolving: aborted stops quietly, openLaunchJson opens it, an answer without a type is refused", async () => {
    const opened: string[] = [];
    for (const [answer, started, error] of [[{ aborted: true }, false, null], [{ openLaunchJson: true }, false, null], [{ config: { name: "x" } }, false, "Debugging could not start: The launch configuration names no debug type."]] as const) {
      const b = bridged();
      b.env.openLaunchJson = (type) => void opened.push(type);
      b.host.resolveAnswer = () => answer;
      expect(await b.service.startDebugging({ config: "App" })).toBe(started);
      expect(b.env.errors).toEqual(error ? [error] : []);
    }
    expect(opened).toEqual(["mock"]);
  });

  it("serves the host's requests: start, stop, breakpoints added and removed by id, console lines; and tells it every breakpoint change", async () => {
    const { host } = bridged();
    expect(await host.fromHost("debug.start", "App", null, { noDebug: true, parentId: null })).toBe(true);
    expect(debugStore.get().sessions[0]).toMatchObject({ name: "App", noDebug: true });
    host.fromHost("debug.addBreakpoints", [
      { id: "bp-host-1", enabled: true, uri: "file:///work/proj/a%20b.py", line: 5, column: 1, condition: "x > 1" },
      { id: "bp-host-2", enabled: true, functionName: "main" },
      { id: "bp-host-3", enabled: true, uri: "file:///work/proj/a%20b.py", line: 5 },
      { id: "bad", enabled: true, uri: "file:///work/proj/a.py", line: 0 },
    ]);
    const { source, functions } = debugStore.get().breakpoints;
    expect(source).toEqual([{ id: "bp-host-1", path: "/work/proj/a b.py", line: 5, enabled: true, condition: "x > 1" }]);
    expect(functions).toEqual([{ id: "bp-host-2", name: "main", enabled: true }]);
    const lastList = () => host.sent("debug.breakpoints").at(-1)?.[0] as Message[];
    expect(lastList().map((b) => b.id)).toEqual(["bp-host-1", "bp-host-2"]);
    expect(lastList()[0]).toMatchObject({ uri: "file:///work/proj/a%20b.py", line: 5, column: 1 });
    host.fromHost("debug.removeBreakpoints", ["bp-host-1"]);
    expect(lastList().map((b) => b.id)).toEqual(["bp-host-2"]);
    host.fromHost("debug.console", "hello\n");
    expect(consoleText()).toContain("console:hello");
    await host.fromHost("debug.stop", null);
    expect(host.sent("debug.send").map(([, m]) => (m as Message).command)).toContain("disconnect");
    expect(host.sent("debug.stopAdapter")).toEqual([["debug-1"]]);
  });

  it("reads contributed debuggers with their Linux parts, skipping malformed entries", () => {
    const manifests = [
      { contributes: { debuggers: [{ type: "python", label: "Python", languages: ["python", 3], linux: { label: "Python (Linux)" }, initialConfigurations: [{ name: "a" }, "x"] }, { label: "no type" }] } },
      { contributes: { debuggers: [{ type: "python", label: "again" }, { type: "node" }] } },
      null,
    ];
    expect(contributedDebuggers(manifests)).toEqual([
      { type: "python", label: "Python (Linux)", languages: ["python"], initialConfigurations: [{ name: "a" }], configurationSnippets: [] },
      { type: "node", label: "node", languages: [], initialConfigurations: [], configurationSnippets: [] },
    ]);
  });
});
