import { rankItems } from "../base/fuzzy";
import { needsNoArgument, type ChatCommand } from "./chatCommands";

// What the chat composer suggests while the user types: slash commands after a leading "/", and
// workspace files (and folders, for an "@" that is the whole message so far) after an "@".

export const MAX_SUGGESTIONS = 8;
const MAX_FOLDER_MATCHES = 5;

export interface Suggestion {
  kind: "command" | "file" | "folder";
  label: string;
  detail: string;
  /** The text that replaces the trigger word. */
  insert: string;
  /** A command that takes no argument: Enter with nothing after the caret runs it. */
  runnable: boolean;
}

export type Trigger =
  | { kind: "command"; query: string; start: number }
  | { kind: "mention"; query: string; start: number; whole: boolean };

const COMMAND_PREFIX = /^\/([A-Za-z][\w:.-]*)?$/;
const MENTION_WORD = /(^|\s)@(\S*)$/;

/** The word being typed before the caret that asks for suggestions, or null. */
export function suggestionTrigger(before: string): Trigger | null {
  const command = COMMAND_PREFIX.exec(before);
  if (command) return { kind: "command", query: command[1] ?? "", start: 0 };
  const mention = MENTION_WORD.exec(before);
  if (!mention) return null;
  const start = mention.index + mention[1].length;
  return { kind: "mention", query: mention[2], start, whole: start === 0 };
}

export interface SuggestionSources {
  commands: readonly ChatCommand[];
  /** Workspace files, relative to the workspace root. */
  files: readonly string[];
  /** Workspace folders, relative to the root; empty when the agent cannot move (a worktree). */
  folders: readonly string[];
  agentName: string;
}

/** The ranked items, an exact match (case-insensitive) ahead of the rest. */
function ranked<T>(items: readonly T[], query: string, textOf: (item: T) => string, limit: number): T[] {
  if (query === "") return items.slice(0, limit);
  const lower = query.toLowerCase();
  const found = rankItems(items, query, textOf, limit + 1).map((r) => r.item);
  const exact = found.findIndex((item) => textOf(item).toLowerCase() === lower);
  if (exact > 0) found.unshift(...found.splice(exact, 1));
  return found.slice(0, limit);
}

export function suggestions(trigger: Trigger, sources: SuggestionSources): Suggestion[] {
  if (trigger.kind === "command") {
    return ranked(sources.commands, trigger.query, (c) => c.name, MAX_SUGGESTIONS).map((c) => ({
      kind: "command" as const,
      label: `/${c.name}`,
      detail: c.description,
      insert: `/${c.name} `,
      runnable: needsNoArgument(c),
    }));
  }
  const out: Suggestion[] = [];
  if (trigger.whole && sources.folders.length > 0) {
    const folders = trigger.query === "" ? sources.folders.filter((f) => !f.includes("/")) : ranked(sources.folders, trigger.query, (f) => f, MAX_FOLDER_MATCHES);
    for (const folder of folders.slice(0, MAX_SUGGESTIONS)) {
      out.push({ kind: "folder", label: `${folder}/`, detail: `${sources.agentName} works in this folder`, insert: `@${folder}/ `, runnable: false });
    }
  }
  for (const file of ranked(sources.files, trigger.query, (f) => f, MAX_SUGGESTIONS - out.length)) {
    out.push({ kind: "file", label: file, detail: "", insert: `@${file} `, runnable: false });
  }
  return out.slice(0, MAX_SUGGESTIONS);
}

/** The text with the trigger word replaced, and where the caret goes. */
export function applySuggestion(text: string, caret: number, trigger: Trigger, suggestion: Suggestion): { text: string; caret: number } {
  const after = text.slice(caret);
  const insert = after.startsWith(" ") ? suggestion.insert.replace(/ $/, "") : suggestion.insert;
  return { text: text.slice(0, trigger.start) + insert + after, caret: trigger.start + insert.length };
}
