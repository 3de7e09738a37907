// The agent browser: agents that use the browser tools ask the front end for a pane, and report
// what they do in it. Payloads of the "agent-browser" event and the three commands around it.

/** An agent needs a pane; the back end waits 20 s for the answer to `ask`. */
export interface AgentBrowserOpen {
  kind: "open";
  ask: number;
  session: number | null;
  name: string;
  /** The pane the agent used before, or null. */
  pane: string | null;
  url: string;
}

/** What an agent does in its pane. */
export interface AgentBrowserAction {
  kind: "action";
  pane: string;
  session: number | null;
  name: string;
  text: string;
}

/** The user took a pane back from its agent, or gave it back. */
export interface AgentBrowserStopped {
  kind: "stopped";
  pane: string;
  stopped: boolean;
}

export type AgentBrowserEvent = AgentBrowserOpen | AgentBrowserAction | AgentBrowserStopped;

/** A pane some agent uses, as the back end lists it. */
export interface AgentBrowserPane {
  pane: string;
  session: number | null;
  name: string;
  stopped: boolean;
}

/** Either a pane (made for the request or handed over) or the reason there is none. */
export type AgentBrowserAnswer = { pane: string; created: boolean; error?: null } | { pane?: null; created?: null; error: string };
