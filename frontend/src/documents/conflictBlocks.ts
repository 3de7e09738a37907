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

/** A line that opens a conflict block. */
export const CONFLICT_OPENING = /^<{7}(\s|$)/;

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

/** The text with one line edit applied; lines are separated by `eol`. */
function applyLineEdit(text: string, edit: LineEdit, eol: string): string {
  const lines = text.split(eol);
  const offset = (line: number, column: number) => {
    let at = 0;
    for (let i = 0; i < line - 1; i++) at += lines[i].length + eol.length;
    return at + column - 1;
  };
  return text.slice(0, offset(edit.range.startLineNumber, edit.range.startColumn)) + edit.text + text.slice(offset(edit.range.endLineNumber, edit.range.endColumn));
}

/**
 * Every block of the text replaced by the chosen side, as if each were accepted on its own from the
 * last block up; `count` is the number of blocks.
 */
export function acceptAllText(text: string, choice: ConflictChoice, eol: string): { text: string; count: number } {
  const blocks = parseConflictBlocks(text.split(eol));
  let result = text;
  for (const block of [...blocks].reverse()) {
    const lines = result.split(eol);
    result = applyLineEdit(result, acceptEdit(block, choice, lines.length, (line) => lines[line - 1].length, eol), eol);
  }
  return { text: result, count: blocks.length };
}

/** The one span of `before` that differs from `after`, as offsets and its replacement. */
export function changedSpan(before: string, after: string): { start: number; end: number; text: string } {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let tail = 0;
  while (tail < shorter - start && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  return { start, end: before.length - tail, text: after.slice(start, after.length - tail) };
}

/** The next block starting after `line` (or the previous one ending before it), wrapping round. */
export function adjacentBlock(blocks: readonly ConflictBlock[], line: number, direction: 1 | -1): ConflictBlock | null {
  if (blocks.length === 0) return null;
  if (direction > 0) return blocks.find((b) => b.start > line) ?? blocks[0];
  return [...blocks].reverse().find((b) => b.end < line) ?? blocks[blocks.length - 1];
}
