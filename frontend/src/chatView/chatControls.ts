import { EFFORTS, MODES, effortLabel } from "../sessions/launchVocabulary";
import type { SessionParams } from "../sessions/paneParams";
import { pick } from "../ui/dialogs";

// The chat's model, effort and mode: the session info's models, the pickers, and the words the
// pane answers a change or a status request with.

export interface SessionModel {
  value: string;
  displayName: string;
  description: string;
  efforts: string[] | null;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

export function sessionModels(info: unknown): SessionModel[] {
  if (!isObj(info) || !Array.isArray(info.models)) return [];
  return info.models.flatMap((m) => {
    if (!isObj(m) || !str(m.value)) return [];
    const efforts = Array.isArray(m.supportedEffortLevels) ? m.supportedEffortLevels.filter((e): e is string => typeof e === "string") : null;
    return [{ value: str(m.value), displayName: str(m.displayName) || str(m.value), description: str(m.description), efforts }];
  });
}

const SANDBOX_TEXT: Record<string, string> = {
  "read-only": "read-only (it reads and runs read-only commands; it cannot change files)",
  "workspace-write": "workspace-write (it changes files and runs commands in this folder, nothing outside it)",
  "danger-full-access": "full access (no sandbox)",
};

/** The Codex sandbox a mode runs in, described. */
export function sandboxText(mode: string | null, info: unknown): string {
  const sandbox = mode === "manual" || mode === "plan" ? "read-only" : mode === "editAuto" || mode === "auto" ? "workspace-write" : isObj(info) ? str(info.sandbox) : "";
  return SANDBOX_TEXT[sandbox] ?? "the one Codex picks for this folder";
}

const modeName = (mode: string | null): string => MODES.find((m) => m.id === mode)?.label ?? "Agent's own default";

/** What the pane says after a model, effort or mode change. Codex takes each from its next message. */
export function controlAnswer(key: "model" | "effort" | "mode", value: string | null, engine: string, info: unknown): string {
  const codex = engine === "codex";
  if (key === "model") return `Model: ${value ?? "the agent's default"}${codex ? ", from the next message" : ""}.`;
  if (key === "effort") return `Reasoning effort: ${effortLabel(value)}, from the next message.`;
  return `Execution mode: ${modeName(value)}${codex ? `, from the next message (${sandboxText(value, info)})` : ""}.`;
}

export interface StatusFacts {
  agentName: string;
  engine: string;
  params: SessionParams;
  info: unknown;
  state: string;
  conversationId: string | null;
}

export function statusRows(facts: StatusFacts): [string, string | null][] {
  const info = isObj(facts.info) ? facts.info : {};
  const version = str(info.claude_code_version);
  const account = isObj(info.account) ? str(info.account.subscriptionType) : "";
  const mode = modeName(facts.params.mode ?? null) + (facts.engine === "codex" ? ` · ${sandboxText(facts.params.mode ?? null, facts.info)}` : "");
  return [
    ["Agent", version ? `${facts.agentName} ${version}` : facts.agentName],
    ["Model", facts.params.model ?? "the agent's default"],
    ["Effort", effortLabel(facts.params.effort)],
    ["Mode", mode],
    ["State", facts.state],
    ["Folder", facts.params.cwd],
    ["Conversation", facts.conversationId ?? "new (no message yet)"],
    ["Plan", account || null],
  ];
}

export interface PickerFacts {
  agentName: string;
  engine: string;
  info: unknown;
  current: string | null;
}

const DEFAULT_ID = "\u0000default";

/** Opens the picker for one control; the chosen value, null for the default, undefined when dismissed. */
export async function pickControl(menu: "model" | "effort" | "mode", facts: PickerFacts): Promise<string | null | undefined> {
  if (menu === "model") {
    const models = sessionModels(facts.info).filter((m) => m.value !== "default");
    const items = [
      { id: DEFAULT_ID, label: "Default", current: facts.current === null },
      ...models.map((m) => ({ id: m.value, label: m.displayName, description: m.description, current: m.value === facts.current })),
    ];
    const chosen = await pick(items, "Pick a model or type its name", { title: `Model for ${facts.agentName}`, custom: (text) => `Use model “${text}”` });
    return chosen ? (chosen.id === DEFAULT_ID ? null : chosen.id) : undefined;
  }
  if (menu === "effort") {
    const configured = isObj(facts.info) ? str(facts.info.effort) : "";
    const supported = sessionModels(facts.info).find((m) => m.value === (facts.current ?? "default"))?.efforts ?? null;
    const items = [
      { id: DEFAULT_ID, label: "Auto", description: configured ? `as your config sets: ${configured}` : "the model's default", current: facts.current === null },
      ...EFFORTS.map((e) => ({ id: e.id, label: e.label, current: e.id === facts.current, disabled: supported && !supported.includes(e.id) ? "not for this model" : undefined })),
    ];
    const chosen = await pick(items, undefined, { title: `Reasoning effort for ${facts.agentName}` });
    return chosen ? (chosen.id === DEFAULT_ID ? null : chosen.id) : undefined;
  }
  const items = [
    { id: DEFAULT_ID, label: "Agent's own default", current: facts.current === null },
    ...MODES.map((m) => ({ id: m.id, label: m.label, description: facts.engine === "codex" ? sandboxText(m.id, facts.info) : m.description, current: m.id === facts.current })),
  ];
  const chosen = await pick(items, undefined, { title: `Execution mode for ${facts.agentName}` });
  return chosen ? (chosen.id === DEFAULT_ID ? null : chosen.id) : undefined;
}
