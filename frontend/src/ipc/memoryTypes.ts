// The records of the roster and the memory as the back end writes them.

/** A teammate: a named agent profile with its run count and last start. */
export interface AgentProfile {
  id: number;
  name: string;
  role: string;
  engine: string;
  brief: string;
  folder: string;
  model: string;
  createdMs: number;
  updatedMs: number;
  runCount: number;
  lastRunMs: number | null;
}

/** What the teammate editor saves; id null creates a new teammate. */
export interface TeammateInput {
  id: number | null;
  name: string;
  role: string;
  engine: string;
  brief: string;
  folder: string;
  model: string;
}

/** One launch of a teammate. */
export interface AgentRun {
  id: number;
  profileId: number;
  engine: string;
  cwd: string;
  task: string | null;
  startedMs: number;
  endedMs: number | null;
  exitCode: number | null;
  endReason: "exited" | "failed to start" | "app closed" | null;
}

export type MemoryScope = "workspace" | "agent" | "mission";
export type MemoryKind = "verified" | "note" | "guess";

export interface MemoryEntry {
  id: number;
  scope: MemoryScope;
  scopeId: string;
  kind: MemoryKind;
  source: "user" | "vantor";
  text: string;
  disabled: boolean;
  createdMs: number;
  updatedMs: number;
}

/** The open folder's entries, every teammate's, then the folder's missions'. */
export interface MemoryListing {
  folder: string | null;
  entries: MemoryEntry[];
}

/** A stored entry with the redactions made in its text, by label. */
export interface MemorySaved {
  entry: MemoryEntry;
  redacted: Record<string, number>;
}

/** The preamble an agent started now would get. */
export interface MemoryPreview {
  text: string | null;
  ids: number[];
  leftOut: number;
}
