// What a chat message that is exactly a slash command does: most go to the agent as typed; the
// pane's own (model, effort, mode, status, terminal, exit, help, and Codex's clear) act locally.

export type Menu = "model" | "effort" | "mode" | "commands";

export type CommandAction =
  | { kind: "send"; text: string }
  | { kind: "menu"; menu: Menu }
  | { kind: "set"; key: "model" | "effort" | "mode"; value: string | null; send: string | null }
  | { kind: "refuse"; command: string; text: string; terminal: boolean }
  | { kind: "status" }
  | { kind: "clear" }
  | { kind: "terminal" }
  | { kind: "exit" };

const COMMAND = /^\/([A-Za-z][\w:.-]*)(?:\s+([\s\S]*))?$/;
const ALIASES: Record<string, string> = { quit: "exit", mode: "permissions", approvals: "permissions", reset: "clear", new: "clear" };
const EFFORT_IDS = ["low", "medium", "high", "xhigh", "max"];
const CLAUDE_MODEL_ALIAS = /^(?:fable|opus|sonnet|haiku|best|opusplan)(?:\[1m\])?$/i;
const CODEX_TERMINAL_ONLY = new Set([
  "compact", "diff", "mention", "mcp", "logout", "undo", "review", "init", "resume", "fork", "prompts", "agents", "feedback", "rollout",
]);
const MODE_WORDS: Record<string, string | null> = {
  default: null, manual: "manual", ask: "manual", edit: "editAuto", edits: "editAuto", editauto: "editAuto", acceptedits: "editAuto", plan: "plan", auto: "auto",
};

export interface CommandContext {
  engine: string;
  /** The model values the agent reported. */
  models: readonly string[];
}

/** The action of `text` (trimmed, sent without attachments), or null when it is no slash command. */
export function commandAction(text: string, context: CommandContext): CommandAction | null {
  const match = COMMAND.exec(text.trim());
  if (!match) return null;
  const typed = match[1].toLowerCase();
  const name = ALIASES[typed] ?? typed;
  const argument = (match[2] ?? "").trim();
  const codex = context.engine === "codex";
  const sendAsTyped: CommandAction = { kind: "send", text: text.trim() };
  switch (name) {
    case "clear":
      return codex ? { kind: "clear" } : { kind: "send", text: "/clear" };
    case "model": {
      if (!argument) return { kind: "menu", menu: "model" };
      if (argument.toLowerCase() === "default") return { kind: "set", key: "model", value: null, send: null };
      if (codex) return { kind: "set", key: "model", value: argument, send: null };
      const known = context.models.includes(argument) || argument.startsWith("claude-") || CLAUDE_MODEL_ALIAS.test(argument);
      return known ? { kind: "set", key: "model", value: argument, send: `/model ${argument}` } : sendAsTyped;
    }
    case "effort": {
      if (!argument) return { kind: "menu", menu: "effort" };
      const effort = argument.toLowerCase();
      if (effort === "auto" || effort === "default") return { kind: "set", key: "effort", value: null, send: null };
      if (EFFORT_IDS.includes(effort)) return { kind: "set", key: "effort", value: effort, send: codex ? null : `/effort ${effort}` };
      if (!codex) return sendAsTyped;
      return { kind: "refuse", command: "effort", text: `Not a reasoning effort: ${argument}. Use low, medium, high, xhigh, max or auto.`, terminal: false };
    }
    case "permissions": {
      if (!argument) return { kind: "menu", menu: "mode" };
      const word = argument.toLowerCase().replace(/[\s_-]/g, "");
      if (word in MODE_WORDS) return { kind: "set", key: "mode", value: MODE_WORDS[word], send: null };
      return { kind: "refuse", command: "permissions", text: `Not an execution mode: ${argument}. Use manual, edit, plan or auto.`, terminal: false };
    }
    case "status": return { kind: "status" };
    case "help": return { kind: "menu", menu: "commands" };
    case "terminal": return { kind: "terminal" };
    case "exit": return { kind: "exit" };
  }
  if (codex && CODEX_TERMINAL_ONLY.has(name)) {
    return { kind: "refuse", command: name, text: `/${name} is only available in the terminal view.`, terminal: true };
  }
  return sendAsTyped;
}

/** The status lines: each name padded to 13 characters, only the values that are known. */
export function statusText(rows: readonly [string, string | null][]): string {
  return rows.flatMap(([name, value]) => (value ? [`${name.padEnd(13)}${value}`] : [])).join("\n");
}
