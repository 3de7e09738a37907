// The answers of the worktree commands, as the back end writes them.
import type { DiffText } from "./types";

export interface Worktree {
  id: string;
  repoRoot: string;
  path: string;
  branch: string;
  baseCommit: string;
  owner: string;
  sessionId: number | null;
  missionId: string;
  state: string;
  snapshotCommit: string | null;
  createdMs: number;
  updatedMs: number;
}

export interface WorktreeInfo extends Worktree {
  present: boolean;
  head: string | null;
  changes: unknown[];
  commitsAhead: number;
}

export interface WorktreeMissionInfo {
  id: string;
  repoRoot: string;
  baseCommit: string;
  baseBranch: string | null;
  objective: string | null;
  reviewBranch: string;
  reviewPath: string | null;
  reviewCommit: string | null;
  createdMs: number;
  updatedMs: number;
  reviewPresent: boolean;
}

export interface WorktreeCheck {
  folder: string;
  repoRoot: string | null;
  branch: string | null;
  head: string | null;
  uncommitted: string[];
  uncommittedCount: number;
  unavailable: string | null;
}

export interface ChangedFile {
  path: string;
  status: string;
  origPath: string | null;
}

export interface WorktreeSnapshot {
  id: string;
  commit: string;
  files: ChangedFile[];
}

export interface ConflictReport {
  missionId: string;
  checked: string[];
  unchecked: string[];
  pairs: { a: string; b: string; files: string[] }[];
}

export interface IntegrationOutcome {
  missionId: string;
  reviewBranch: string;
  reviewCommit: string | null;
  reviewPath: string | null;
  integrated: string[];
  skipped: { id: string; reason: string }[];
  conflicts: { id: string; files: string[] }[];
}

/** worktree_verify answers the record of the verification runner that KESTRIX runs use too. */
export type { Verification } from "./composerTypes";

export interface WorktreeRemoval {
  id: string;
  branchDeleted: boolean;
  branchKept: string | null;
}

export interface WorktreeFileVersions {
  path: string;
  original: string | null;
  modified: string | null;
}

export type WorktreeDiff = DiffText;
