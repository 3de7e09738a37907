// The slash commands a chat offers: the agent's own (from its session info) and the pane's local
// ones, which stand in only where the agent has no command of that name.

export interface ChatCommand {
  name: string;
  description: string;
  /** The argument hint, "" when the command takes none. */
  hint: string;
  local: boolean;
}

interface LocalCommand {
  name: string;
  engines: readonly string[];
  description: string;
  hint: string;
}

export const LOCAL_COMMANDS: readonly LocalCommand[] = [
  { name: "clear", engines: ["codex"], description: "Start a new conversation", hint: "" },
  { name: "model", engines: ["codex"], description: "Switch the model", hint: "[model]" },
  { name: "effort", engines: ["codex"], description: "Set the reasoning effort", hint: "[low|medium|high|xhigh|max|auto]" },
  { name: "permissions", engines: ["claude", "codex"], description: "Choose the execution mode", hint: "[manual|edit|plan|auto]" },
  { name: "status", engines: ["claude", "codex"], description: "Show the agent, its model, mode and conversation", hint: "" },
  { name: "help", engines: ["claude", "codex"], description: "List the commands", hint: "" },
  { name: "terminal", engines: ["claude", "codex"], description: "Continue this conversation in the terminal view", hint: "" },
  { name: "exit", engines: ["claude", "codex"], description: "Stop the agent", hint: "" },
];

// Where a command came from is not worth the room in a one-line list.
const ORIGIN = / \((?:user|project|dynamic workflow|plugin)\)$/;

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** The commands the agent lists in its session info (names without the slash). */
export function agentCommands(info: unknown): ChatCommand[] {
  if (!isObj(info) || !Array.isArray(info.commands)) return [];
  const out: ChatCommand[] = [];
  for (const entry of info.commands) {
    if (!isObj(entry)) continue;
    const name = str(entry.name).replace(/^\//, "");
    if (!name) continue;
    out.push({ name, description: str(entry.description).replace(ORIGIN, ""), hint: str(entry.argumentHint), local: false });
  }
  return out;
}

/** The agent's commands, then the local ones it lacks. */
export function chatCommands(engine: string, info: unknown): ChatCommand[] {
  const own = agentCommands(info);
  const taken = new Set(own.map((c) => c.name.toLowerCase()));
  const local = LOCAL_COMMANDS.filter((c) => c.engines.includes(engine) && !taken.has(c.name)).map((c) => ({ name: c.name, description: c.description, hint: c.hint, local: true }));
  return [...own, ...local];
}

const NO_ARGUMENT_NAMES = new Set(["model", "effort", "permissions", "help"]);

/** Whether choosing the command can run it at once: it takes no argument, or only an optional one. */
export function needsNoArgument(command: Pick<ChatCommand, "name" | "hint">): boolean {
  const hint = command.hint.trim();
  return hint === "" || hint.startsWith("[") || /optional/i.test(hint) || NO_ARGUMENT_NAMES.has(command.name.toLowerCase());
}

/** The chat's commands, then a "/<name>" entry for each skill whose name no command takes. */
export function withSkillCommands(commands: readonly ChatCommand[], skills: readonly { name: string; hint: string }[]): ChatCommand[] {
  const taken = new Set(commands.map((c) => c.name.toLowerCase()));
  return [...commands, ...skills.filter((s) => !taken.has(s.name.toLowerCase())).map((s) => ({ name: s.name, description: s.hint, hint: "<your message>", local: true }))];
}
