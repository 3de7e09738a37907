// Merge conflict blocks in a text: parsing, and the edit that accepts one side of a block.

export interface ConflictPart {
  label: string;
  lines: string[];
}

export interface ConflictBlock {
  /** Lines are numbered from 1: the opening marker and the closing marker. */
  start: number;
  end: number;
  separator: number;
  baseLine: number | null;
  current: ConflictPart;
  base: ConflictPart | null;
  incoming: ConflictPart;
}

export type ConflictChoice = "current" | "incoming" | "both" | "base";

const OPEN = /^<{7}(?:\s(.*))?$/;
const BASE = /^\|{7}(?:\s(.*))?$/;
const SEPARATOR = /^={7}\s*$/;
const CLOSE = /^>{7}(?:\s(.*))?$/;

export function hasConflictMarkers(text: string): boolean {
  return /^<{7}(\s|$)/m.test(text);
}

export function parseConflictBlocks(lines: readonly string[]): ConflictBlock[] {
  const blocks: ConflictBlock[] = [];
  let open: { start: number; label: string; baseLine: number | null; baseLabel: string; separator: number | null; current: string[]; base: string[]; incoming: string[] } | null = null;
  lines.forEach((raw, index) => {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    const number = index + 1;
    const opening = OPEN.exec(line);
    if (opening) {
      open = { start: number, label: (opening[1] ?? "").trim(), baseLine: null, baseLabel: "", separator: null, current: [], base: [], incoming: [] };
      return;
    }
    if (!open) return;
    if (open.separator === null) {
      const base = BASE.exec(line);
      if (base && open.baseLine === null) {
        open.baseLine = number;
        open.baseLabel = (base[1] ?? "").trim();
      } else if (SEPARATOR.test(line)) open.separator = number;
      else (open.baseLine === null ? open.current : open.base).push(line);
      return;
    }
    const closing = CLOSE.exec(line);
    if (closing) {
      blocks.push({
        start: open.start,
        end: number,
        separator: open.separator,
        baseLine: open.baseLine,
        current: { label: open.label, lines: open.current },
        base: open.baseLine === null ? null : { label: open.baseLabel, lines: open.base },
        incoming: { label: (closing[1] ?? "").trim(), lines: open.incoming },
      });
      open = null;
    } else open.incoming.push(line);
  });
  return blocks;
}

export function chosenLines(block: ConflictBlock, choice: ConflictChoice): string[] {
  if (choice === "current") return block.current.lines;
  if (choice === "incoming") return block.incoming.lines;
  if (choice === "base") return block.base?.lines ?? [];
  return [...block.current.lines, ...block.incoming.lines];
}

export interface LineEdit {
  range: { startLineNumber: number; startColumn: number; endLineNumber: number; endColumn: number };
  text: string;
}

/**
 * The edit that replaces a block by the chosen lines. A block that ends on the last line leaves no
 * empty last line behind: with nothing chosen, the previous line's end goes too.
 */
export function acceptEdit(block: ConflictBlock, choice: ConflictChoice, lineCount: number, lineLength: (line: number) => number, eol: string): LineEdit {
  const chosen = chosenLines(block, choice);
  if (block.end < lineCount)
    return { range: { startLineNumber: block.start, startColumn: 1, endLineNumber: block.end + 1, endColumn: 1 }, text: chosen.map((l) => l + eol).join("") };
  if (chosen.length === 0 && block.start > 1)
    return { range: { startLineNumber: block.start - 1, startColumn: lineLength(block.start - 1) + 1, endLineNumber: block.end, endColumn: lineLength(block.end) + 1 }, text: "" };
  return { range: { startLineNumber: block.start, startColumn: 1, endLineNumber: block.end, endColumn: lineLength(block.end) + 1 }, text: chosen.join(eol) };
}
