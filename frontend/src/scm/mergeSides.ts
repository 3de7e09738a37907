import type { ConflictBlock } from "../documents/conflictBlocks";

// Where each conflict block of the result lies in one side's file: its lines of that side are
// searched there, and among all places they occur the one nearest the expected line wins (the
// block's start less what earlier blocks add or remove). A block whose side is empty sits after
// the line that precedes the block.

export type MergeSide = "current" | "incoming";

export interface SidePlace {
  /** First line of the block in the side's file (1-based); `count` 0 for an empty side. */
  from: number;
  count: number;
}

function occurrences(side: readonly string[], lines: readonly string[]): number[] {
  const found: number[] = [];
  for (let at = 0; at + lines.length <= side.length; at++) {
    let match = true;
    for (let i = 0; i < lines.length && match; i++) match = side[at + i] === lines[i];
    if (match) found.push(at + 1);
  }
  return found;
}

export function placeBlocks(blocks: readonly ConflictBlock[], sideLines: readonly string[], side: MergeSide): SidePlace[] {
  const stripped = sideLines.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
  let shift = 0;
  return blocks.map((block) => {
    const lines = block[side].lines;
    const expected = block.start - shift;
    shift += block.end - block.start + 1 - lines.length;
    if (lines.length === 0) return { from: expected, count: 0 };
    const found = occurrences(stripped, lines);
    if (found.length === 0) return { from: Math.max(1, Math.min(expected, stripped.length)), count: 0 };
    const nearest = found.reduce((best, at) => (Math.abs(at - expected) < Math.abs(best - expected) ? at : best));
    return { from: nearest, count: lines.length };
  });
}

export function conflictsLeftText(count: number): string {
  if (count === 0) return "No conflicts left";
  return count === 1 ? "1 conflict left" : `${count} conflicts left`;
}

export function resolveTask(relativePath: string): string {
  const forward = relativePath.replace(/\\/g, "/");
  return (
    `Resolve the merge conflicts in ${relativePath}. Read both sides (git's markers in the file; git show :2:${forward} is the current side, :3: the incoming one, :1: the base) ` +
    "and keep what each side meant, so the file does both where it can. Remove every conflict marker, make sure the file still works, and say in a few lines what you chose and why. " +
    "Do not stage, commit or change other files."
  );
}
