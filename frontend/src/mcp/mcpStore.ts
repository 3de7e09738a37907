import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import { createStore, useStore } from "../store/store";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import type { ApprovalRequest, McpServer, McpTool, ToolRule } from "../ipc/mcpTypes";
import { removalMessage } from "./mcpText";

// The tool servers as the back end reports them, kept current by its events; the logs of the
// servers whose output is shown, and the approval requests waiting for the user.

export interface McpState {
  servers: McpServer[];
  loaded: boolean;
  tools: Record<string, McpTool[]>;
  rules: ToolRule[];
  /** Only servers whose output is being shown have an entry. */
  logs: Record<string, string[]>;
  /** Oldest first; the dialog shows the first. */
  approvals: ApprovalRequest[];
  error: string | null;
}

export const EMPTY_STATE: McpState = { servers: [], loaded: false, tools: {}, rules: [], logs: {}, approvals: [], error: null };

export const mcpStore = createStore<McpState>(EMPTY_STATE);

export function useMcp<S>(select: (s: McpState) => S): S {
  return useStore(mcpStore, select);
}

export function serverById(id: string | null | undefined): McpServer | undefined {
  return id ? mcpStore.get().servers.find((s) => s.id === id) : undefined;
}

async function toolsOf(id: string): Promise<McpTool[]> {
  try {
    const listed = await api.tools.mcpTools({ id });
    return Array.isArray(listed) ? (listed as McpTool[]) : [];
  } catch {
    return [];
  }
}

export async function refresh(): Promise<void> {
  let servers: McpServer[];
  let rules: ToolRule[];
  try {
    const [s, r] = await Promise.all([api.tools.mcpServers(), api.tools.toolRules()]);
    servers = s as McpServer[];
    rules = r as ToolRule[];
  } catch (error) {
    mcpStore.update({ error: errorMessage(error) });
    return;
  }
  mcpStore.update({ servers, rules, loaded: true, error: null });
  const running = servers.filter((s) => s.status === "running");
  const lists = await Promise.all(running.map((s) => toolsOf(s.id)));
  mcpStore.update({ tools: Object.fromEntries(running.map((s, i) => [s.id, lists[i]])) });
}

export async function refreshTools(id: string): Promise<void> {
  const list = await toolsOf(id);
  mcpStore.update({ tools: { ...mcpStore.get().tools, [id]: list } });
}

export async function refreshLog(id: string): Promise<void> {
  let lines: string[];
  try {
    const answer = await api.tools.mcpServerLog({ id });
    lines = Array.isArray(answer) ? (answer as string[]) : [];
  } catch {
    lines = [];
  }
  // The output may have been closed meanwhile: only shown logs are kept.
  if (shownLogs.has(id)) mcpStore.update({ logs: { ...mcpStore.get().logs, [id]: lines } });
}

const shownLogs = new Map<string, number>();

/** An Output tab opened: its log is fetched and kept current until `hideLog`. */
export function showLog(id: string): void {
  shownLogs.set(id, (shownLogs.get(id) ?? 0) + 1);
  void refreshLog(id);
}

export function hideLog(id: string): void {
  const left = (shownLogs.get(id) ?? 1) - 1;
  if (left > 0) {
    shownLogs.set(id, left);
    return;
  }
  shownLogs.delete(id);
  const { [id]: _dropped, ...rest } = mcpStore.get().logs;
  mcpStore.update({ logs: rest });
}

// Event handling: a burst of changes refreshes once.

export const CHANGE_DELAY_MS = 100;
export const LOG_DELAY_MS = 150;

let pending = new Set<string>();
let changeTimer: ReturnType<typeof setTimeout> | null = null;
let logTimer: ReturnType<typeof setTimeout> | null = null;

function takePending(): string[] {
  const ids = [...pending];
  pending = new Set();
  return ids;
}

function refreshShownLogs(ids: readonly string[]): Promise<unknown> {
  return Promise.all(ids.filter((id) => shownLogs.has(id)).map((id) => refreshLog(id)));
}

export function onServerChanged(payload: { server?: string | null; log?: boolean | null } | null): void {
  if (payload?.server) pending.add(payload.server);
  if (payload?.log) {
    logTimer ??= setTimeout(() => {
      logTimer = null;
      void refreshShownLogs(takePending());
    }, LOG_DELAY_MS);
    return;
  }
  if (changeTimer) clearTimeout(changeTimer);
  changeTimer = setTimeout(() => {
    changeTimer = null;
    const ids = takePending();
    void refresh().then(() => refreshShownLogs(ids));
  }, CHANGE_DELAY_MS);
}

export function onApproval(request: ApprovalRequest): void {
  const rest = mcpStore.get().approvals.filter((a) => a.id !== request.id);
  mcpStore.update({ approvals: [...rest, request] });
}

export function onApprovalClosed(payload: { id: number }): void {
  mcpStore.update({ approvals: mcpStore.get().approvals.filter((a) => a.id !== payload.id) });
}

let started = false;

/** Once, by the shell: the first refresh, then the events. */
export function startToolServers(): void {
  if (started) return;
  started = true;
  void refresh();
  void listen<{ server?: string; log?: boolean }>("mcp-changed", onServerChanged);
  void listen<ApprovalRequest>("tool-approval", onApproval);
  void listen<{ id: number }>("tool-approval-closed", onApprovalClosed);
}

/** For tests: forget timers, shown logs and state. */
export function resetToolServers(): void {
  if (changeTimer) clearTimeout(changeTimer);
  if (logTimer) clearTimeout(logTimer);
  changeTimer = logTimer = null;
  pending = new Set();
  shownLogs.clear();
  mcpStore.set(EMPTY_STATE);
}

// Actions: each ends with a refresh.

async function act(what: () => Promise<unknown>): Promise<boolean> {
  let ok = true;
  try {
    await what();
  } catch (error) {
    notify("error", errorMessage(error));
    ok = false;
  }
  await refresh();
  return ok;
}

export const startServer = (id: string) => act(() => api.tools.mcpServerStart({ id }));
export const stopServer = (id: string) => act(() => api.tools.mcpServerStop({ id }));
export const enableServer = (id: string, enabled: boolean) => act(() => api.tools.mcpServerEnable({ id, enabled }));

export async function restartServer(id: string): Promise<void> {
  if (await stopServer(id)) await startServer(id);
}

export async function removeServer(server: McpServer): Promise<boolean> {
  const yes = await confirm(`Remove ${server.name}?`, removalMessage(server), { confirmLabel: "Remove", danger: true });
  if (!yes) return false;
  return act(() => api.tools.mcpServerRemove({ id: server.id }));
}

export function setRule(pattern: string, decision: ToolRule["decision"] | null): Promise<boolean> {
  return act(() => api.tools.toolRuleSet({ pattern, decision }));
}

/** Takes the request off the queue at once, then tells the back end. */
export async function answerApproval(id: number, allow: boolean, remember: boolean): Promise<void> {
  onApprovalClosed({ id });
  try {
    await api.tools.toolApprovalAnswer({ id, answer: { allow, remember } });
  } catch (error) {
    notify("warning", errorMessage(error));
  }
}
