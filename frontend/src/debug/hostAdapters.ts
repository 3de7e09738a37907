import { errorMessage } from "../ipc/errors";
import type { HostChannel } from "../services/tasks/hostChannel";
import { addBreakpointsFromHost, removeBreakpoint } from "./breakpointStore";
import type { FunctionBreakpoint, SourceBreakpoint } from "./breakpoints";
import { debugStore, writeConsole } from "./debugStore";
import type { AdapterSource, DebugService, Debugger, SessionDescriptor } from "./debugService";
import type { DapMessage, DebugTransport } from "./transport";

// Debug adapters through the extension host: configurations are resolved there, adapters run
// there, and their protocol messages are relayed both ways ("debug.send" out, "debug.message" in).
// The host's own requests (start, stop, breakpoints, console) are served here.

interface Relay {
  receive: (message: DapMessage) => void;
  closed: (error?: string, code?: number | null) => void;
}

const list = (v: unknown): any[] => (Array.isArray(v) ? v : []);

/** The debuggers that enabled extensions contribute, with their Linux parts merged. */
export function contributedDebuggers(manifests: readonly unknown[]): Debugger[] {
  const found = new Map<string, Debugger>();
  for (const manifest of manifests) {
    for (const raw of list((manifest as any)?.contributes?.debuggers)) {
      if (typeof raw?.type !== "string" || raw.type === "" || found.has(raw.type)) continue;
      const entry = { ...raw, ...(raw.linux ?? {}) };
      found.set(raw.type, {
        type: raw.type,
        label: typeof entry.label === "string" ? entry.label : raw.type,
        languages: list(entry.languages).filter((l): l is string => typeof l === "string"),
        initialConfigurations: list(entry.initialConfigurations).filter((c) => c && typeof c === "object"),
        configurationSnippets: list(entry.configurationSnippets).filter((c) => c && typeof c === "object" && c.body && typeof c.body === "object"),
      });
    }
  }
  return [...found.values()];
}

/** The breakpoints as the host sees them: lines and columns from 1, files as URIs. */
export function breakpointsForHost(source: readonly SourceBreakpoint[], functions: readonly FunctionBreakpoint[]): Record<string, unknown>[] {
  const common = (b: SourceBreakpoint | FunctionBreakpoint) => ({ id: b.id, enabled: b.enabled, condition: b.condition, hitCondition: b.hitCondition });
  return [
    ...source.map((b) => ({ ...common(b), logMessage: b.logMessage, uri: `file://${b.path.split("/").map(encodeURIComponent).join("/")}`, line: b.line, column: b.column ?? 1 })),
    ...functions.map((f) => ({ ...common(f), functionName: f.name })),
  ];
}

/** Connects debugging to a running host; answers what undoes it when the host stops. */
export function bridgeDebugHost(
  rpc: HostChannel,
  service: DebugService,
  debuggers: () => Debugger[],
  setSource: (source: AdapterSource | null) => void,
): () => void {
  const relays = new Map<string, Relay>();

  const source: AdapterSource = {
    running: () => true,
    debuggers,
    resolve: async (config, substituted, chosenType) => {
      const type = chosenType ?? (typeof config.type === "string" ? config.type : "");
      // No folder named: the host takes the first root, as the workbench does.
      const answer = await rpc.call<{ config?: Record<string, unknown>; aborted?: boolean; openLaunchJson?: boolean }>("debug.resolveConfiguration", null, type, config, substituted);
      if (answer?.aborted) return null;
      if (answer?.openLaunchJson) return "openLaunchJson";
      return answer?.config && typeof answer.config === "object" ? answer.config : config;
    },
    provideConfigurations: async (type) => {
      const list = await rpc.call<unknown>("debug.provideConfigurations", type, null);
      return Array.isArray(list) ? list.filter((c) => c && typeof c === "object") : [];
    },
    start: async (descriptor: SessionDescriptor): Promise<DebugTransport> => {
      let relay: Relay = { receive: () => undefined, closed: () => undefined };
      let early: DapMessage[] = [];
      relays.set(descriptor.id, {
        receive: (m) => (early ? early.push(m) : relay.receive(m)),
        closed: (error, code) => relay.closed(error, code),
      });
      try {
        await rpc.call("debug.startAdapter", descriptor);
      } catch (error) {
        relays.delete(descriptor.id);
        throw new Error(errorMessage(error));
      }
      return {
        send: (message) => rpc.notify("debug.send", descriptor.id, message),
        onMessage: (receive) => {
          relay.receive = receive;
          const queued = early;
          early = null as unknown as DapMessage[];
          for (const m of queued) receive(m);
        },
        onClosed: (closed) => {
          relay.closed = (error, code) => {
            relays.delete(descriptor.id);
            closed(error, code);
          };
        },
        close: () => void relays.delete(descriptor.id),
      };
    },
    stop: (id) => rpc.notify("debug.stopAdapter", id),
    notify: (method, params) => rpc.notify(method, params),
  };

  rpc.on("debug.message", (id: string, message: DapMessage) => relays.get(id)?.receive(message));
  rpc.on("debug.adapterExit", (id: string, code: number | null, error: string | null) => relays.get(id)?.closed(error ?? undefined, code));
  rpc.on("debug.start", (name: string | null, config: Record<string, unknown> | null, options: { noDebug?: boolean; parentId?: string | null } | null) =>
    service.startDebugging({ config: config ?? name ?? undefined, noDebug: options?.noDebug === true, parentId: options?.parentId ?? null }),
  );
  rpc.on("debug.stop", async (id: string | null) => {
    const ids = id ? [id] : debugStore.get().sessions.filter((s) => s.parentId === null).map((s) => s.id);
    await Promise.all(ids.map((s) => service.stopDebugging(s)));
  });
  rpc.on("debug.addBreakpoints", (added: unknown) => addBreakpointsFromHost(list(added)));
  rpc.on("debug.removeBreakpoints", (ids: unknown) => {
    for (const id of list(ids)) if (typeof id === "string") removeBreakpoint(id);
  });
  rpc.on("debug.console", (text: unknown) => writeConsole("console", String(text ?? "").replace(/\n$/, "")));

  let sent = "";
  const sendBreakpoints = () => {
    const { source: src, functions } = debugStore.get().breakpoints;
    const all = breakpointsForHost(src, functions);
    const text = JSON.stringify(all);
    if (text === sent) return;
    sent = text;
    rpc.notify("debug.breakpoints", all);
  };
  const offStore = debugStore.subscribe(sendBreakpoints);
  sendBreakpoints();
  setSource(source);
  return () => {
    offStore();
    // Sessions end with the host's reason first; closing the relays then changes nothing for them.
    setSource(null);
    for (const relay of [...relays.values()]) relay.closed();
    relays.clear();
  };
}
