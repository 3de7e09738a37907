import type { KestrixSettings } from "../composer/kestrixSettings";
import type { TrustState } from "../ipc/types";
import type { MissionConfig, MissionMode } from "../ipc/vantor";
import type { WorktreeCheck } from "../ipc/worktreeTypes";

// The new-mission form's own checks: what blocks it and when "Plan Mission" may be pressed. The
// back end checks everything again and its refusal is shown in place.

export const OBJECTIVE_LIMIT = 6000;
export const COMMAND_LIMIT = 500;
export const DEFAULT_TIMEOUT_SECS = 600;

export interface MissionFields {
  objective: string;
  planner: string;
  worker: string;
  mode: MissionMode;
  maxParallel: number;
  maxRounds: number;
  verifyCommand: string;
  verifyTimeoutSecs: number;
  allowUncommitted: boolean;
}

export const DEFAULT_FIELDS: MissionFields = {
  objective: "", planner: "claude", worker: "claude", mode: "editAuto", maxParallel: 2, maxRounds: 2,
  verifyCommand: "", verifyTimeoutSecs: DEFAULT_TIMEOUT_SECS, allowUncommitted: false,
};

export interface FormContext {
  folder: string | null;
  trust: TrustState | null;
  /** The worktree check of the folder; null until it answered. */
  check: WorktreeCheck | null;
  /** Ids of the agents with a program; null before the agents were detected. */
  installed: readonly string[] | null;
}

export const NO_FOLDER = "Open a folder first.";
export const UNTRUSTED = "VANTOR's agents run without their own folder trust prompt, so it needs a folder you trust. Trust this folder first.";
export const NOT_INSTALLED = "The chosen agent is not installed.";

export function noWorktreesText(reason: string): string {
  return `Every task gets a git worktree of its own, which is not possible here: ${reason}.`;
}

/** The amber notes that keep the form from starting, in the order they are shown. */
export function formBlockers(fields: Pick<MissionFields, "planner" | "worker">, context: FormContext): string[] {
  if (context.folder === null) return [NO_FOLDER];
  const notes: string[] = [];
  if (context.trust !== null && context.trust !== "trusted") notes.push(UNTRUSTED);
  if (context.check?.unavailable) notes.push(noWorktreesText(context.check.unavailable.replace(/\.$/, "")));
  const installed = context.installed;
  if (installed !== null && (!installed.includes(fields.planner) || !installed.includes(fields.worker))) notes.push(NOT_INSTALLED);
  return notes;
}

export function needsUncommittedConsent(check: WorktreeCheck | null): boolean {
  return (check?.uncommittedCount ?? 0) > 0;
}

export function canPlan(fields: MissionFields, context: FormContext, busy: boolean): boolean {
  return !busy
    && context.check !== null
    && formBlockers(fields, context).length === 0
    && fields.objective.trim() !== ""
    && [...fields.objective.trim()].length <= OBJECTIVE_LIMIT
    && (!needsUncommittedConsent(context.check) || fields.allowUncommitted);
}

export function configOf(fields: MissionFields): MissionConfig {
  const command = fields.verifyCommand.trim();
  return {
    objective: fields.objective.trim(),
    planner: fields.planner,
    worker: fields.worker,
    mode: fields.mode,
    maxParallel: fields.maxParallel,
    maxRounds: fields.maxRounds,
    verifyCommand: command === "" ? null : command,
    verifyTimeoutSecs: fields.verifyTimeoutSecs,
    allowUncommitted: fields.allowUncommitted,
  };
}

/** The fields with the folder's KESTRIX settings filled in: the command where the field is empty,
 *  the time-out where it still holds the default. */
export function prefilled(fields: MissionFields, kestrix: KestrixSettings): MissionFields {
  return {
    ...fields,
    verifyCommand: fields.verifyCommand.trim() === "" ? kestrix.command.trim() : fields.verifyCommand,
    verifyTimeoutSecs: fields.verifyTimeoutSecs === DEFAULT_TIMEOUT_SECS ? kestrix.timeoutSecs : fields.verifyTimeoutSecs,
  };
}

/** The folder's KESTRIX settings after a mission was created: its command kept there when the folder
 *  had none; null when nothing changes. */
export function kestrixAfterCreate(kestrix: KestrixSettings, config: MissionConfig): KestrixSettings | null {
  if (config.verifyCommand === null || kestrix.command.trim() !== "") return null;
  return { ...kestrix, command: config.verifyCommand };
}
