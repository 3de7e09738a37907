import { plural, whenText } from "../base/format";
import type { AgentRun } from "../ipc/memoryTypes";
import type { Teammate } from "./launchRequest";

// The texts of the team view and the teammate editor, apart from the components that show them.

export const SUGGESTED_ROLES = ["Architect", "Implementation", "Research", "Review", "Tests", "Docs", "Security review"] as const;
export const NAME_MAX = 40;
export const ROLE_MAX = 60;
export const BRIEF_MAX = 12000;

/** What an engine can take, as the detection reports it. */
export interface EngineAbilities {
  name: string;
  acceptsBriefFlag: boolean;
  acceptsPrompt: boolean;
  acceptsModel: boolean;
}

/** The second line of a teammate's card. */
export function teammateLine(t: Teammate, engineName: string, now: number): string {
  let line = engineName;
  if (t.model) line += ` · ${t.model}`;
  line += t.folder ? ` · ${t.folder}/` : " · workspace root";
  const runs = t.runCount ?? 0;
  if (runs > 0 && t.lastRunMs != null) line += ` · ${plural(runs, "run")}, last ${whenText(t.lastRunMs, now)}`;
  else line += " · never launched";
  return line;
}

/** "running" while open; "{n} s", "{n} min", "{x.x} h". */
export function durationText(run: AgentRun): string {
  if (run.endedMs === null) return "running";
  const seconds = Math.max(0, Math.round((run.endedMs - run.startedMs) / 1000));
  if (seconds < 60) return `${seconds} s`;
  if (seconds < 3600) return `${Math.round(seconds / 60)} min`;
  return `${(seconds / 3600).toFixed(1)} h`;
}

/** "exit {code}" ("?" without one) for exited runs, else the end reason; "" while open. */
export function endText(run: AgentRun): string {
  if (run.endReason === "exited") return `exit ${run.exitCode ?? "?"}`;
  return run.endReason ?? "";
}

/** The note under the brief, and whether it is a warning (the engine cannot take a brief). */
export function briefNote(engine: EngineAbilities): { text: string; warning: boolean } {
  if (engine.acceptsBriefFlag) return { text: `${engine.name} receives the brief as standing instructions added to its system prompt, at every launch.`, warning: false };
  if (engine.acceptsPrompt) return { text: `${engine.name} has no system-prompt option, so the brief is sent as (the start of) the first message of every launch.`, warning: false };
  return { text: `${engine.name} has no documented way to receive a brief from ZUVO.`, warning: true };
}

/** The folder relative to the root with forward slashes, or null when it is outside. */
export function relativeFolder(root: string, picked: string): string | null {
  const base = root.replace(/\/+$/, "");
  if (picked === base) return "";
  if (!picked.startsWith(`${base}/`)) return null;
  return picked.slice(base.length + 1).replace(/\/+$/, "");
}
