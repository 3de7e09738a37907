import { openMenuAt } from "../ui/contextMenu";

// The agents that can take a message from elsewhere in the workbench (a Browser pane's errors, a
// screenshot): agent panes register while they live, and the list answers most recently used first.

export interface TargetImage {
  mediaType: string;
  /** Base64, no data-URL prefix. */
  data: string;
  name: string;
}

export interface MessageTarget {
  paneId: string;
  name: string;
  view: "terminal" | "chat";
  /** Sends now or queues for when the agent is free; answers null when the agent took it, else why not. */
  send(text: string, images: TargetImage[]): Promise<string | null>;
  /** How many turns the agent runs before a message sent now. */
  turnsAhead(): number;
  /** Puts a picture into the agent's next message: attached in a chat, its file named in a terminal's input. */
  attach(image: TargetImage, path: string | null): Promise<void>;
  /** Puts a file into the agent's next message: attached in a chat, its stored copy named in a terminal's input. */
  attachFile(path: string): Promise<void>;
}

const targets = new Map<string, MessageTarget>();
const finishedListeners = new Set<(paneId: string) => void>();
let useCounter = 0;
const lastUse = new Map<string, number>();
let registration = 0;
const registeredAt = new Map<string, number>();

/** Registers an agent pane's target; the returned function removes it if it is still the registered one. */
export function registerMessageTarget(target: MessageTarget): () => void {
  targets.set(target.paneId, target);
  registeredAt.set(target.paneId, ++registration);
  return () => {
    if (targets.get(target.paneId) !== target) return;
    targets.delete(target.paneId);
    registeredAt.delete(target.paneId);
  };
}

/** Every target, the most recently used first, then the newest registrations. */
export function messageTargets(): MessageTarget[] {
  const rank = (t: MessageTarget) => [lastUse.get(t.paneId) ?? 0, registeredAt.get(t.paneId) ?? 0];
  return [...targets.values()].sort((a, b) => {
    const [ua, ra] = rank(a);
    const [ub, rb] = rank(b);
    return ub - ua || rb - ra;
  });
}

export function markTargetUsed(paneId: string): void {
  lastUse.set(paneId, ++useCounter);
}

/**
 * The target to send to: the only one, else the user's pick from a menu 12 pixels below the click
 * (without a click, in the middle of the window a third from the top). Null when dismissed.
 */
export function pickMessageTarget(list: MessageTarget[], at: { x: number; y: number } | null): Promise<MessageTarget | null> {
  if (list.length === 0) return Promise.resolve(null);
  if (list.length === 1) return Promise.resolve(list[0]);
  const x = at ? at.x : Math.round(window.innerWidth / 2);
  const y = at ? at.y + 12 : Math.round(window.innerHeight / 3);
  return new Promise((resolve) => {
    const items = list.map((t) => ({ label: `Send to ${t.name}${t.view === "terminal" ? " (terminal)" : ""}`, run: () => resolve(t) }));
    // The menu reports its dismissal before it runs a chosen item, so a dismissal answers a tick later.
    openMenuAt(x, y, items, { onDismiss: () => queueMicrotask(() => resolve(null)) });
  });
}

/** Agent panes report each finished turn here. */
export function reportTurnFinished(paneId: string): void {
  for (const listener of [...finishedListeners]) listener(paneId);
}

export function onTurnFinished(listener: (paneId: string) => void): () => void {
  finishedListeners.add(listener);
  return () => finishedListeners.delete(listener);
}
