import { api } from "../../ipc/api";
import type { AgentBrowserAnswer, AgentBrowserEvent, AgentBrowserOpen } from "../../ipc/agentBrowser";
import { errorMessage } from "../../ipc/errors";
import { listen } from "../../ipc/events";
import { dockApi, findPanel, openPane } from "../../dock/dock";
import { createStore, useStore } from "../../store/store";
import { notify } from "../../ui/notify";
import { browserPaneTitle } from "./address";

// The Browser panes agents use: agents ask for a pane through "agent-browser" and get one they
// used before or a new one in the "agents" profile, opened beside their own session pane without
// taking the user's focus. Each pane's record says what its agent does there.

export interface AgentPaneRecord {
  session: number | null;
  name: string;
  stopped: boolean;
  /** The agent's latest action, cleared when the user takes the pane back or gives it back. */
  doing: string | null;
  /** The agent's latest actions, oldest first. */
  recent: string[];
}

export interface AgentBrowserState {
  panes: Record<string, AgentPaneRecord>;
  /** The back end's list of agent panes has been read (or failed to be). */
  loaded: boolean;
}

/** The `agent` parameter of a Browser pane opened for an agent. */
export interface PaneAgent {
  session: number | null;
  name: string;
}

export const RECENT_ACTIONS = 8;
export const NO_PLACE = "The ZUVOFORGE window has no place for panes yet.";
export const NO_PANE = "The ZUVOFORGE window could not open a Browser pane.";

export const agentBrowserStore = createStore<AgentBrowserState>({ panes: {}, loaded: false });

export function useAgentPane(pane: string): { record: AgentPaneRecord | undefined; loaded: boolean } {
  const record = useStore(agentBrowserStore, (s) => s.panes[pane]);
  const loaded = useStore(agentBrowserStore, (s) => s.loaded);
  return { record, loaded };
}

function putRecord(pane: string, change: (before: AgentPaneRecord | undefined) => AgentPaneRecord): void {
  agentBrowserStore.set((s) => ({ ...s, panes: { ...s.panes, [pane]: change(s.panes[pane]) } }));
}

function dropRecord(pane: string): void {
  agentBrowserStore.set((s) => {
    const { [pane]: _gone, ...panes } = s.panes;
    return { ...s, panes };
  });
}

const withAction = (recent: string[], text: string) => [...recent, text].slice(-RECENT_ACTIONS);

/** Shows a pane that is a hidden tab again, in its group and at its place, leaving the active group as it is. */
export function revealAgentPane(pane: string): void {
  const panel = dockApi()?.getPanel(pane);
  if (!panel || panel.api.isVisible) return;
  panel.group.model.openPanel(panel, { index: panel.group.model.indexOf(panel), skipSetGroupActive: true });
}

function browserPane(id: string | null): boolean {
  return id !== null && dockApi()?.getPanel(id)?.view.contentComponent === "browser";
}

/** The pane an "open" request gets, or why it gets none. Throws what the dock throws. */
function paneFor(request: AgentBrowserOpen): AgentBrowserAnswer {
  if (!dockApi()) return { error: NO_PLACE };
  const agent: PaneAgent = { session: request.session, name: request.name };
  if (request.pane !== null && browserPane(request.pane)) {
    const pane = request.pane;
    revealAgentPane(pane);
    putRecord(pane, (before) => ({ ...agent, stopped: before?.stopped ?? false, doing: before?.doing ?? null, recent: before?.recent ?? [] }));
    return { pane, created: false };
  }
  const own = request.session === null ? undefined : findPanel("session", (p) => p.sessionId === request.session)?.id;
  const opened = openPane("browser", { url: request.url, agent, profile: "agents" }, browserPaneTitle("", request.url), "auto", { inactive: true, beside: own });
  if (!opened) return { error: NO_PANE };
  // Added as a tab to a group it can be hidden, and a hidden pane loads no page.
  revealAgentPane(opened.id);
  const doing = `Opening ${request.url}`;
  putRecord(opened.id, () => ({ ...agent, stopped: false, doing, recent: [doing] }));
  return { pane: opened.id, created: true };
}

async function answerOpen(request: AgentBrowserOpen): Promise<void> {
  let answer: AgentBrowserAnswer;
  try {
    answer = paneFor(request);
  } catch (error) {
    answer = { error: errorMessage(error) };
  }
  const delivered = await api.agentBrowser.agentBrowserAnswer({ ask: request.ask, ...answer }).catch(() => false);
  // A pane made for a request that had stopped waiting is no agent's: it stays as a plain page.
  if (!delivered && answer.created) {
    dropRecord(answer.pane);
    const panel = dockApi()?.getPanel(answer.pane);
    if (panel) panel.api.updateParameters({ ...(panel.params ?? {}), agent: null });
  }
}

export async function onAgentBrowserEvent(event: AgentBrowserEvent): Promise<void> {
  switch (event.kind) {
    case "open":
      await answerOpen(event);
      break;
    case "action":
      revealAgentPane(event.pane);
      putRecord(event.pane, (before) => ({
        session: event.session,
        name: event.name,
        stopped: before?.stopped ?? false,
        doing: event.text,
        recent: withAction(before?.recent ?? [], event.text),
      }));
      break;
    case "stopped":
      if (agentBrowserStore.get().panes[event.pane]) putRecord(event.pane, (before) => ({ ...before!, stopped: event.stopped, doing: null }));
      break;
  }
}

/** Fills the store from the back end's list; records made by events meanwhile keep their actions. */
export async function loadAgentPanes(): Promise<void> {
  try {
    const rows = await api.agentBrowser.agentBrowserPanes();
    for (const row of Array.isArray(rows) ? rows : []) {
      putRecord(row.pane, (before) => ({ session: row.session, name: row.name, stopped: row.stopped, doing: before?.doing ?? null, recent: before?.recent ?? [] }));
    }
  } catch {
    // Without the list every pane with an agent reads as opened before the restart.
  } finally {
    agentBrowserStore.update({ loaded: true });
  }
}

let started = false;

/** Follows "agent-browser" for the front end's run, then reads which panes agents use. */
export function startAgentBrowser(): void {
  if (started) return;
  started = true;
  void listen<AgentBrowserEvent>("agent-browser", (event) => void onAgentBrowserEvent(event)).then(loadAgentPanes);
}

/** Takes the pane back from its agent (true) or gives it back (false). */
export async function setAgentStopped(pane: string, stopped: boolean): Promise<void> {
  try {
    await api.agentBrowser.agentBrowserStop({ pane, stopped });
  } catch (error) {
    notify("error", `${stopped ? "The agent could not be stopped" : "The page could not be given back"}: ${errorMessage(error)}`);
    return;
  }
  if (agentBrowserStore.get().panes[pane]) putRecord(pane, (before) => ({ ...before!, stopped, doing: null }));
}

/** For tests: an empty store, not started. */
export function resetAgentBrowserForTests(): void {
  started = false;
  agentBrowserStore.set({ panes: {}, loaded: false });
}
