// Running one debug adapter for a session: a child process on pipes, a socket to a server, or an
// implementation inside the extension. Each passes whole protocol messages both ways and reports
// its end once.
import { spawn, type ChildProcess } from "node:child_process";
import * as fs from "node:fs";
import * as net from "node:net";
import { FrameReader, frameMessage } from "../framing";
import { DebugAdapterExecutable, DebugAdapterInlineImplementation, DebugAdapterNamedPipeServer, DebugAdapterServer } from "./debugTypes";

export type AdapterDescriptor = DebugAdapterExecutable | DebugAdapterServer | DebugAdapterNamedPipeServer | DebugAdapterInlineImplementation;

export interface AdapterEvents {
  message(message: Record<string, unknown>): void;
  /** Once: the exit code when known, and an error text when the adapter failed. */
  exit(code: number | null, error: string | null): void;
}

export interface AdapterConnection {
  send(message: unknown): void;
  /** Ends the adapter: its input closes, and after the grace it and whatever it started are killed. */
  stop(graceMs: number): void;
  /** Ends it and whatever it started now, for the host's own end. */
  kill(): void;
}

/** The children, grandchildren and so on of a process, read from /proc. */
export function descendantsOf(root: number): number[] {
  const parents = new Map<number, number[]>();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      // The name in brackets may hold spaces; the parent id is the second field after it.
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const list = parents.get(ppid) ?? [];
      list.push(Number(entry));
      parents.set(ppid, list);
    } catch {
      // The process ended while the list was read.
    }
  }
  const found: number[] = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of parents.get(queue.shift() as number) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function killAll(pids: number[]): void {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
}

function framedStream(events: AdapterEvents, onBadFrame: (error: string) => void) {
  const reader = new FrameReader();
  return (chunk: Buffer) => {
    let bodies: string[];
    try {
      bodies = reader.push(chunk);
    } catch (error) {
      onBadFrame(`the debug adapter sent a broken frame: ${(error as Error).message}`);
      return;
    }
    for (const body of bodies) {
      try {
        events.message(JSON.parse(body));
      } catch {
        onBadFrame("the debug adapter sent a message that is not JSON");
        return;
      }
    }
  };
}

function once(events: AdapterEvents): AdapterEvents {
  let ended = false;
  return {
    message: (m) => {
      if (!ended) events.message(m);
    },
    exit: (code, error) => {
      if (ended) return;
      ended = true;
      events.exit(code, error);
    },
  };
}

/** Spawns the program and answers once it runs; a program that cannot start rejects. */
function startExecutable(descriptor: DebugAdapterExecutable, cwd: string | undefined, events: AdapterEvents): Promise<AdapterConnection> {
  return new Promise((resolve, reject) => {
    // Not detached: the adapter stays in the host's process group, so ending the host ends it.
    let child: ChildProcess;
    try {
      child = spawn(descriptor.command, descriptor.args ?? [], {
        cwd: descriptor.options?.cwd ?? cwd,
        env: { ...process.env, ...(descriptor.options?.env ?? {}) },
        stdio: ["pipe", "pipe", "pipe"],
      });
    } catch (error) {
      reject(error);
      return;
    }
    let started = false;
    let stderr = "";
    let tree: number[] = [];
    const fail = (error: string) => {
      events.exit(null, error);
      child.kill("SIGKILL");
    };
    child.stdout?.on("data", framedStream(events, fail));
    child.stderr?.on("data", (d: Buffer) => (stderr = (stderr + d.toString("utf8")).slice(-2000)));
    child.stdin?.on("error", () => undefined);
    child.once("error", (error) => {
      if (!started) reject(error);
      else events.exit(null, error.message);
    });
    child.once("exit", (code, signal) => {
      killAll(tree);
      const reason = code === null && signal ? `ended by ${signal}` : null;
      events.exit(code, code !== 0 && stderr.trim() ? stderr.trim().split("\n").at(-1) ?? reason : reason);
    });
    child.once("spawn", () => {
      started = true;
      resolve({
        send: (message) => child.stdin?.write(frameMessage(JSON.stringify(message))),
        stop: (graceMs) => {
          if (child.exitCode !== null || child.signalCode !== null || child.pid === undefined) return;
          // The adapter's own children (launcher, debuggee) are noted now: once it ends they belong to init.
          tree = descendantsOf(child.pid);
          child.stdin?.end();
          setTimeout(() => {
            if (child.exitCode === null && child.signalCode === null) {
              tree = [...new Set([...tree, ...descendantsOf(child.pid as number)])];
              child.kill("SIGKILL");
            }
          }, graceMs).unref();
        },
        kill: () => {
          if (child.pid === undefined || child.exitCode !== null || child.signalCode !== null) return;
          killAll([...descendantsOf(child.pid), child.pid]);
        },
      });
    });
  });
}

function startSocket(options: net.NetConnectOpts, events: AdapterEvents): Promise<AdapterConnection> {
  return new Promise((resolve, reject) => {
    const socket = net.connect(options);
    let connected = false;
    socket.on("data", framedStream(events, (error) => {
      events.exit(null, error);
      socket.destroy();
    }));
    socket.once("connect", () => {
      connected = true;
      resolve({
        send: (message) => socket.write(frameMessage(JSON.stringify(message))),
        stop: () => socket.end(),
        kill: () => socket.destroy(),
      });
    });
    socket.on("error", (error) => {
      if (!connected) reject(error);
      else events.exit(null, error.message);
    });
    socket.on("close", () => events.exit(0, null));
  });
}

function startInline(descriptor: DebugAdapterInlineImplementation, events: AdapterEvents): AdapterConnection {
  const adapter = descriptor.implementation;
  const subscription = adapter.onDidSendMessage((message) => events.message(message as Record<string, unknown>));
  const stop = () => {
    subscription.dispose();
    try {
      adapter.dispose?.();
    } finally {
      events.exit(0, null);
    }
  };
  return {
    // The adapter answers in its own time; a throw is its failure, reported like an exit.
    send: (message) => {
      try {
        adapter.handleMessage(message);
      } catch (error) {
        events.exit(null, (error as Error).message);
      }
    },
    stop,
    kill: stop,
  };
}

export async function startAdapter(descriptor: AdapterDescriptor, cwd: string | undefined, listener: AdapterEvents): Promise<AdapterConnection> {
  const events = once(listener);
  if (descriptor instanceof DebugAdapterExecutable) return startExecutable(descriptor, cwd, events);
  if (descriptor instanceof DebugAdapterServer) return startSocket({ port: descriptor.port, host: descriptor.host ?? "127.0.0.1" }, events);
  if (descriptor instanceof DebugAdapterNamedPipeServer) return startSocket({ path: descriptor.path }, events);
  if (descriptor instanceof DebugAdapterInlineImplementation) return startInline(descriptor, events);
  throw new Error("the adapter descriptor is not an executable, a server, a named pipe or an inline implementation");
}
