// Line diffs of an edit: a longest-common-subsequence diff, with removals before additions in each
// changed run. Past MAX_LINES a side the quadratic table is not worth it: all old lines go, all new come.

export const MAX_LINES = 600;

export interface DiffLine {
  sign: "+" | "-" | " ";
  text: string;
  oldNo: number | null;
  newNo: number | null;
}

const splitLines = (text: string): string[] => (text === "" ? [] : text.replace(/\r\n?/g, "\n").replace(/\n$/, "").split("\n"));

export function lineDiff(before: string, after: string): DiffLine[] {
  const a = splitLines(before);
  const b = splitLines(after);
  if (a.length > MAX_LINES || b.length > MAX_LINES) {
    return [...a.map((text, i) => ({ sign: "-" as const, text, oldNo: i + 1, newNo: null })), ...b.map((text, i) => ({ sign: "+" as const, text, oldNo: null, newNo: i + 1 }))];
  }
  // lengths[i][j]: the common subsequence of a[i..] and b[j..].
  const width = b.length + 1;
  const lengths = new Uint16Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      lengths[i * width + j] = a[i] === b[j] ? lengths[(i + 1) * width + j + 1] + 1 : Math.max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
    }
  }
  const out: DiffLine[] = [];
  let removed: DiffLine[] = [];
  let added: DiffLine[] = [];
  const endRun = () => {
    out.push(...removed, ...added);
    removed = [];
    added = [];
  };
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && a[i] === b[j]) {
      endRun();
      out.push({ sign: " ", text: a[i], oldNo: i + 1, newNo: j + 1 });
      i++;
      j++;
    } else if (j >= b.length || (i < a.length && lengths[(i + 1) * width + j] >= lengths[i * width + j + 1])) {
      removed.push({ sign: "-", text: a[i], oldNo: i + 1, newNo: null });
      i++;
    } else {
      added.push({ sign: "+", text: b[j], oldNo: null, newNo: j + 1 });
      j++;
    }
  }
  endRun();
  return out;
}
