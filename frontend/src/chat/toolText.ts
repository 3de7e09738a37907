import type { ChatItem } from "./chatModel";

// How a tool call is named in the transcript: its label, its subject and its permission question.

export type ToolItem = Extract<ChatItem, { kind: "tool" }>;

const fileName = (path: unknown): string => (typeof path === "string" ? path.split("/").filter(Boolean).pop() ?? path : "");
const text = (v: unknown): string => (typeof v === "string" ? v : "");

const SHELL_WRAPPER = /^\s*(?:"?(?:[\w/.-]*\/)?(?:pwsh|powershell|bash|zsh|sh|cmd)(?:\.exe)?"?)\s+(?:-NoProfile\s+)?(?:-Command|-lc|-c|\/c)\s+(['"]?)([\s\S]*)\1\s*$/;

export function shellCommand(command: string): string {
  const inner = SHELL_WRAPPER.exec(command);
  return (inner ? inner[2] : command).split("\n")[0];
}

export function toolLabel(name: string): string {
  switch (name) {
    case "Read": return "Read";
    case "Edit": case "MultiEdit": case "NotebookEdit": case "FileChange": return "Edit";
    case "Write": return "Write";
    case "Grep": return "Search";
    case "Glob": return "Find files";
    case "TodoWrite": return "Update todos";
    case "WebFetch": return "Fetch";
    case "WebSearch": return "Web search";
    case "Task": case "Agent": return "Agent";
    case "ExitPlanMode": return "Plan";
  }
  const mcp = /^mcp__(.+?)__(.+)$/.exec(name);
  if (mcp) {
    const words = mcp[2].replace(/_/g, " ");
    return words.charAt(0).toUpperCase() + words.slice(1);
  }
  return name;
}

export function toolSubject(name: string, input: Record<string, unknown>): string {
  switch (name) {
    case "Bash": return text(input.description) || shellCommand(text(input.command));
    case "Read": {
      const range = input.offset !== undefined || input.limit !== undefined ? ` (from line ${String(input.offset ?? 1)}, ${String(input.limit ?? "all")} lines)` : "";
      return fileName(input.file_path) + range;
    }
    case "Edit": case "MultiEdit": case "NotebookEdit": case "Write": return fileName(input.file_path ?? input.notebook_path ?? input.path);
    case "Grep": return [input.pattern ? `“${text(input.pattern)}”` : "", input.path ? `in ${fileName(input.path)}` : "", text(input.glob)].filter(Boolean).join(" ");
    case "Glob": return text(input.pattern);
    case "WebFetch": return text(input.url);
    case "WebSearch": return text(input.query);
    case "Task": case "Agent": return [text(input.description), input.subagent_type ? `(${text(input.subagent_type)})` : ""].filter(Boolean).join(" ");
    case "ExitPlanMode": return "ready for review";
  }
  const mcp = /^mcp__(.+?)__/.exec(name);
  return mcp ? mcp[1] : "";
}

export function askQuestion(tool: ToolItem): string {
  if (tool.ask?.title) return tool.ask.title;
  switch (tool.name) {
    case "Bash": return "Run this command?";
    case "Edit": return "Make this edit?";
    case "MultiEdit": return "Make these edits?";
    case "Write": return "Write this file?";
    case "WebFetch": return "Fetch this page?";
    case "ExitPlanMode": return "Approve this plan?";
  }
  return `Allow ${toolLabel(tool.name)}?`;
}

/** The old and new texts an edit tool shows as diffs (Write: from nothing). */
export function editPairs(name: string, input: Record<string, unknown>): [string, string][] {
  if (name === "Edit") return [[text(input.old_string), text(input.new_string)]];
  if (name === "Write") return [["", text(input.content)]];
  if (name === "MultiEdit" && Array.isArray(input.edits)) {
    return input.edits.map((e: Record<string, unknown>) => [text(e?.old_string), text(e?.new_string)] as [string, string]);
  }
  return [];
}

export function duration(ms: number): string {
  const s = ms / 1000;
  if (s < 60) return `${s.toFixed(1)}s`;
  return `${Math.floor(s / 60)}m ${Math.floor(s % 60)}s`;
}
