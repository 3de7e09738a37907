import { parseJsonc } from "../base/jsonc";
import { isRecord } from "../services/tasks/task";
import type { TaskInput } from "../services/tasks/task";
import { inputOf, withoutSystemParts } from "../services/tasks/tasksJson";

// launch.json as editors write it. On Linux each configuration's `linux` part is laid over it; every
// per-system part is dropped from the definition.

export type LaunchConfig = Record<string, unknown> & { name: string };

export interface Compound {
  name: string;
  configurations: string[];
  preLaunchTask?: string;
  stopAll: boolean;
}

export interface LaunchFile {
  configurations: LaunchConfig[];
  compounds: Compound[];
  inputs: TaskInput[];
  problems: string[];
}

export function launchJsonPath(root: string): string {
  return `${root.replace(/\/+$/, "")}/.vscode/launch.json`;
}

function configFor(raw: Record<string, unknown>): Record<string, unknown> {
  const linux = isRecord(raw.linux) ? withoutSystemParts(raw.linux) : {};
  return { ...withoutSystemParts(raw), ...linux };
}

function compoundOf(v: unknown): Compound | null {
  if (!isRecord(v) || typeof v.name !== "string" || v.name === "") return null;
  const names = Array.isArray(v.configurations)
    ? v.configurations.flatMap((c) => (typeof c === "string" ? [c] : isRecord(c) && typeof c.name === "string" ? [c.name] : []))
    : [];
  return { name: v.name, configurations: names, stopAll: v.stopAll === true, ...(typeof v.preLaunchTask === "string" ? { preLaunchTask: v.preLaunchTask } : {}) };
}

/** The configurations, compounds, inputs and problems of a launch.json text. */
export function parseLaunchJson(text: string): LaunchFile {
  const empty: LaunchFile = { configurations: [], compounds: [], inputs: [], problems: [] };
  let doc: unknown;
  try {
    doc = parseJsonc(text);
  } catch (error) {
    return { ...empty, problems: [`launch.json is not valid JSON: ${(error as Error).message}`] };
  }
  if (!isRecord(doc)) return { ...empty, problems: ["launch.json must hold an object"] };
  const problems: string[] = [];
  const configurations: LaunchConfig[] = [];
  const names = new Set<string>();
  (Array.isArray(doc.configurations) ? doc.configurations : []).forEach((raw, index) => {
    const config = isRecord(raw) ? configFor(raw) : null;
    if (!config || typeof config.name !== "string" || config.name === "") {
      problems.push(`configuration ${index + 1} has no name`);
      return;
    }
    if (names.has(config.name)) {
      problems.push(`two configurations are named "${config.name}"; the first is used`);
      return;
    }
    names.add(config.name);
    configurations.push(config as LaunchConfig);
  });
  const compounds = (Array.isArray(doc.compounds) ? doc.compounds : []).map(compoundOf).filter((c): c is Compound => c !== null);
  const inputs = (Array.isArray(doc.inputs) ? doc.inputs : []).map(inputOf).filter((i): i is TaskInput => i !== null);
  return { configurations, compounds, inputs, problems };
}

/** The warning shown for a file's problems. */
export function launchProblemsText(problems: readonly string[]): string {
  return `launch.json: ${problems.join("; ")}`;
}
