import type { DiffText } from "../ipc/types";
import { fenced } from "./conversationExport";

// Context attached to a composer message: paths the agent opens itself, and pasted blocks (a git
// diff, another terminal's screen, a skill's instructions) that travel inside the message.

export type ChipKind = "file" | "folder" | "image" | "diff" | "terminal" | "skill";

export interface ContextChip {
  id: string;
  kind: ChipKind;
  label: string;
  /** What the chip adds to the message. */
  text: string;
}

const quotedIfBlank = (text: string) => (/\s/u.test(text) ? `"${text}"` : text);

/** A path as the agent reads it: "@relative/path" inside the first root, else the path itself. */
export function pathText(path: string, root: string | null, folder = false): string {
  const base = root?.replace(/\/+$/, "") ?? null;
  if (base !== null && (path === base || path.startsWith(`${base}/`))) {
    let relative = path.slice(base.length + 1).replace(/\\/g, "/");
    if (folder && relative !== "") relative += "/";
    return /\s/u.test(relative) ? `@"${relative}"` : `@${relative}`;
  }
  return quotedIfBlank(path);
}

/** The message: the plan note, the text with the paths, then the pasted blocks, blank lines between. */
export function composeMessage(text: string, chips: readonly ContextChip[], planNote: string | null = null): string {
  const paths = chips.filter((c) => c.kind === "file" || c.kind === "folder" || c.kind === "image").map((c) => c.text).join(" ");
  const body = [text.trim(), paths].filter((p) => p !== "").join("\n\n");
  const pasted = chips.filter((c) => c.kind === "diff" || c.kind === "terminal" || c.kind === "skill").map((c) => c.text);
  return [planNote ?? "", body, ...pasted].filter((p) => p.trim() !== "").join("\n\n");
}

/** A chip before the composer numbers it. */
export type ChipContent = Omit<ContextChip, "id">;

/** A chip for a diff with changes; the caller says when there are none. */
export function diffChip(diff: DiffText, staged: boolean): ChipContent {
  const files = `${diff.files} file${diff.files === 1 ? "" : "s"}`;
  const label = `${staged ? "staged " : ""}diff · ${files}${diff.truncated ? " (cut)" : ""}`;
  const heading = `${staged ? "Staged" : "Current"} git diff${diff.truncated ? " (cut at 60 KB)" : ""}:`;
  return { kind: "diff", label, text: `${heading}\n${fenced(diff.text, "diff")}` };
}

export function terminalChip(title: string, lines: readonly string[]): ChipContent {
  const screen = lines.map((l) => l.replace(/\s+$/u, "")).join("\n").trim();
  return { kind: "terminal", label: `${title} output`, text: `Output of ${title} (what its terminal shows now):\n${fenced(screen)}` };
}
