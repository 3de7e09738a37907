import type { HostBackend, HostSetup, InitContext } from "../../src/exthost/host";

// A back end whose "host" is a responder in the test: it answers requests by method, and the test
// can push any event on the channel of any start.

export type Responder = (method: string, args: unknown[]) => unknown;

export interface FakeBackend extends HostBackend {
  /** Every message the workbench sent, parsed, with the generation it was sent for. */
  sent: { generation: number; message: any }[];
  /** One send per batch: how many messages each held. */
  batches: number[];
  starts: number;
  stops: number;
  /** Pushes an event on the channel of start `n` (1 = first). */
  emit(n: number, event: unknown): void;
  /** The host sends a message on the latest start's channel. */
  hostSends(message: unknown, start?: number): void;
  respond: Responder;
  nodeAnswer: { path: string | null; version: string | null; problem: string | null };
}

export function fakeBackend(respond: Responder = () => []): FakeBackend {
  const channels: ((event: unknown) => void)[] = [];
  const backend: FakeBackend = {
    sent: [],
    batches: [],
    starts: 0,
    stops: 0,
    respond,
    nodeAnswer: { path: "/usr/bin/node", version: "v20.20.2", problem: null },
    node: async () => backend.nodeAnswer,
    paths: async () => ({ appRoot: "/opt/zuvo", dataDir: "/home/u/.zuvo", webviewPort: 4711 }),
    start: async (_nodePath, onEvent) => {
      channels.push(onEvent);
      backend.starts++;
      return { generation: backend.starts, pid: 100 + backend.starts, node: "/usr/bin/node", nodeVersion: "v20.20.2", script: "/opt/zuvo/exthost/host.cjs" };
    },
    send: async (generation, messages) => {
      backend.batches.push(messages.length);
      for (const text of messages) {
        const message = JSON.parse(text);
        backend.sent.push({ generation, message });
        if (message.t !== "q" || generation !== backend.starts) continue;
        const channel = channels[generation - 1];
        queueMicrotask(() => {
          try {
            channel({ event: "message", data: JSON.stringify({ t: "r", id: message.id, v: backend.respond(message.m, message.a) ?? null }) });
          } catch (error) {
            channel({ event: "message", data: JSON.stringify({ t: "r", id: message.id, e: { message: (error as Error).message } }) });
          }
        });
      }
      return null;
    },
    stop: async () => {
      backend.stops++;
      return null;
    },
    emit: (n, event) => channels[n - 1](event),
    hostSends: (message, start) => channels[(start ?? backend.starts) - 1]({ event: "message", data: JSON.stringify(message) }),
  };
  return backend;
}

export const context = (): InitContext => ({
  appVersion: "1.2.3",
  machineId: "m".repeat(64),
  shell: "/bin/bash",
  themeKind: 2,
  workspace: { id: null, name: null, folders: [], trusted: true },
  config: { user: { "editor.tabSize": 2 }, workspace: {} },
  languages: ["c", "python"],
});

export interface Recorded {
  logs: string[];
  timers: (() => void)[];
  stopped: number;
  notices: number;
  afterStarts: number;
}

export function fakeSetup(backend: FakeBackend, extensions: HostSetup["extensions"]): { setup: HostSetup; seen: Recorded; clock: { now: number } } {
  const seen: Recorded = { logs: [], timers: [], stopped: 0, notices: 0, afterStarts: 0 };
  const clock = { now: 1_000_000 };
  const setup: HostSetup = {
    backend,
    extensions,
    nodePath: () => "  ",
    context: async () => context(),
    install: () => {},
    afterStart: () => seen.afterStarts++,
    onStopped: () => seen.stopped++,
    log: (level, text) => seen.logs.push(`[${level}] ${text}`),
    crashNotice: () => seen.notices++,
    newSessionId: () => "session-1",
    setTimer: (run) => seen.timers.push(run),
    now: () => clock.now,
  };
  return { setup, seen, clock };
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
