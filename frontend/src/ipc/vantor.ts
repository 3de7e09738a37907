// The mission commands with the records they answer, as the back end writes them.
import type { Verification } from "./composerTypes";
import type { WorktreeMissionInfo } from "./worktreeTypes";

export type MissionState = "draft" | "planning" | "ready" | "running" | "integrating" | "verifying" | "done" | "failed" | "cancelled";
export type TaskState = "pending" | "ready" | "running" | "verifying" | "done" | "blocked" | "failed" | "cancelled";
export type MissionMode = "manual" | "editAuto" | "plan" | "auto";

export interface ReportItem {
  key: string;
  title: string;
  files: string[];
  note: string;
}

export interface Report {
  summary: string;
  integrated: ReportItem[];
  notIntegrated: ReportItem[];
  failed: ReportItem[];
  blocked: ReportItem[];
  cancelled: ReportItem[];
  unverified: boolean;
  finalVerification: Verification | null;
  reviewBranch: string;
  reviewPath: string | null;
  reviewCommit: string | null;
}

export interface Mission {
  id: string;
  repoRoot: string;
  folder: string;
  objective: string;
  state: MissionState;
  planner: string;
  worker: string;
  mode: MissionMode | null;
  maxParallel: number;
  maxRounds: number;
  verifyCommand: string | null;
  verifyTimeoutSecs: number;
  allowUncommitted: boolean;
  worktreeMission: string | null;
  plannerConversation: string | null;
  report: Report | null;
  error: string | null;
  createdMs: number;
  updatedMs: number;
}

export interface MissionTask {
  id: string;
  missionId: string;
  key: string;
  position: number;
  title: string;
  detail: string;
  scope: string[];
  engine: string;
  state: TaskState;
  rounds: number;
  worktreeId: string | null;
  conversationId: string | null;
  summary: string | null;
  verification: Verification | null;
  error: string | null;
  startedMs: number | null;
  finishedMs: number | null;
  updatedMs: number;
}

export interface MissionEdge {
  fromTask: string;
  toTask: string;
}

export interface MissionEvent {
  id: number;
  missionId: string;
  taskId: string | null;
  atMs: number;
  kind: string;
  detail: string | null;
}

// The mission's worktree record, as the worktree commands also give it (without their presence check).
export type MissionReview = Omit<WorktreeMissionInfo, "reviewPresent">;

export interface TaskCounts {
  total: number;
  done: number;
  busy: number;
  stopped: number;
}

export interface MissionListItem {
  mission: Mission;
  counts: TaskCounts;
}

export interface MissionView {
  mission: Mission;
  tasks: MissionTask[];
  edges: MissionEdge[];
  events: MissionEvent[];
  sessions: Record<string, number>;
  plannerSession: number | null;
  review: MissionReview | null;
}

// What the new-mission form sends: the mission's own settings.
export type MissionConfig = Pick<Mission, "objective" | "planner" | "worker" | "mode" | "maxParallel" | "maxRounds" | "verifyCommand" | "verifyTimeoutSecs" | "allowUncommitted">;

export interface PlannedTask {
  key: string;
  title: string;
  detail: string;
  scope: string[];
  dependsOn: string[];
}
