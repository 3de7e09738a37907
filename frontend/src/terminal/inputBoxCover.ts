// Claude Code's own input box, covered while the composer is shown, so the user types in one place.
// An empty box stays covered; text typed into it is covered for a short while only, then shown, so
// what was typed in the terminal is never hidden for long.

export const SHOW_TYPED_AFTER_MS = 1500;

export interface InputBox {
  /** First and last visible row of the box, its rules included. */
  top: number;
  bottom: number;
  /** What the box holds, placeholder (dim) text read as blanks. */
  text: string;
}

const PROMPT = "❯";

function isRule(row: string): boolean {
  const line = row.trim();
  return line.length >= 20 && /^[─━]+$/u.test(line);
}

/** The input box among the visible rows (dim cells already blanked), or none. */
export function findInputBox(rows: readonly string[]): InputBox | null {
  let prompt = -1;
  for (let y = rows.length - 1; y >= 0; y -= 1) {
    if (rows[y].trimStart().startsWith(PROMPT)) {
      prompt = y;
      break;
    }
  }
  if (prompt < 1 || !isRule(rows[prompt - 1])) return null;
  let closing = -1;
  for (let y = prompt + 1; y < rows.length; y += 1) {
    if (isRule(rows[y])) {
      closing = y;
      break;
    }
  }
  if (closing < 0) return null;
  const first = rows[prompt].trimStart().slice(PROMPT.length);
  const text = [first, ...rows.slice(prompt + 1, closing)].map((r) => r.trimEnd()).join("\n").trim();
  return { top: prompt - 1, bottom: closing, text };
}

/** Tracks when text first showed in the box, to decide whether the box is covered now. */
export class CoverClock {
  private typedSince: number | null = null;

  /** Whether to cover `box` at `now`, and when to look again (ms from now) if that will change. */
  decide(box: InputBox | null, now: number): { covered: boolean; recheckInMs: number | null } {
    if (!box) {
      this.typedSince = null;
      return { covered: false, recheckInMs: null };
    }
    if (!box.text) {
      this.typedSince = null;
      return { covered: true, recheckInMs: null };
    }
    if (this.typedSince === null) this.typedSince = now;
    const left = this.typedSince + SHOW_TYPED_AFTER_MS - now;
    return left > 0 ? { covered: true, recheckInMs: left + 20 } : { covered: false, recheckInMs: null };
  }
}
