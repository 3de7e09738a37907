// Agent panes as voice commands reach them: each registers a reading of itself, taken afresh for
// every phrase, and says when the user works in it, so voice knows the current agent.

export interface VoiceTargetComposer {
  element: HTMLTextAreaElement;
  // Whether a message sent now is taken.
  ready: boolean;
  // Without text: what the composer holds, as its own Send would.
  send: (text?: string) => unknown;
  // A composer command such as "/clear".
  command: (text: string) => unknown;
}

export interface VoiceTarget {
  name: string;
  // Set while the agent asks for permission.
  ask: { canAlways: boolean } | null;
  answer: (allow: boolean, always: boolean) => unknown;
  working: boolean;
  stop: () => unknown;
  lastReply: string | null;
  composer: VoiceTargetComposer | null;
  // Its pane made active and its input focused.
  focus: () => unknown;
}

const REMEMBERED = 32;

const targets = new Map<string, () => VoiceTarget>();
let recent: string[] = [];

export function registerVoiceTarget(paneId: string, read: () => VoiceTarget): () => void {
  targets.set(paneId, read);
  return () => {
    if (targets.get(paneId) !== read) return;
    targets.delete(paneId);
    recent = recent.filter((id) => id !== paneId);
  };
}

export function noteVoiceTargetUsed(paneId: string): void {
  recent = [paneId, ...recent.filter((id) => id !== paneId)].slice(0, REMEMBERED);
}

/** Every registered agent pane, in the order they were opened, read now. */
export function readVoiceTargets(): Array<{ paneId: string; target: VoiceTarget }> {
  return [...targets].map(([paneId, read]) => ({ paneId, target: read() }));
}

/** The most recently used agent pane that is still open. */
export function recentVoiceTarget(): string | null {
  return recent.find((id) => targets.has(id)) ?? null;
}
