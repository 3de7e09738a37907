// The balanced arrangement of n panes over a canvas: a grid whose cells come closest to a 1.3
// aspect, with as few empty cells as possible.

export interface Arrangement {
  rows: number[]; // panes per row
  orientation: "horizontal" | "vertical";
  rowHeights: number[];
  widths: number[][]; // per row, the width of each pane
}

function split(total: number, parts: number): number[] {
  const each = Math.floor(total / parts);
  return Array.from({ length: parts }, (_, i) => (i === parts - 1 ? total - each * (parts - 1) : each));
}

/** The smallest cell a pane gets from an arrangement: a terminal of about 40 columns and 8 rows. */
export const READABLE_CELL = { width: 320, height: 180 };

export interface CellMinimum {
  width: number;
  height: number;
}

/**
 * The arrangement of n cells, or null when `min` is given and no grid of n cells keeps every cell at
 * least that large (one cell is always allowed: the user made the canvas that small).
 */
export function balancedArrangement(n: number, width: number, height: number): Arrangement;
export function balancedArrangement(n: number, width: number, height: number, min?: CellMinimum): Arrangement | null;
export function balancedArrangement(n: number, width: number, height: number, min?: CellMinimum): Arrangement | null {
  const w = Math.max(1, Math.round(width));
  const h = Math.max(1, Math.round(height));
  let rowsCount = 1;
  if (n > 1) {
    let best = Number.POSITIVE_INFINITY;
    for (let c = 1; c <= n; c++) {
      const r = Math.ceil(n / c);
      if ((r - 1) * c >= n) continue;
      if (min && (Math.floor(w / c) < min.width || Math.floor(h / r) < min.height)) continue;
      const aspect = (w / h) * (r / c);
      const cost = Math.abs(Math.log(aspect / 1.3)) + 0.35 * (r * c - n);
      if (cost < best) {
        best = cost;
        rowsCount = r;
      }
    }
    if (best === Number.POSITIVE_INFINITY) return null;
  }
  return inRows(n, rowsCount, w, h);
}

function inRows(n: number, rowsCount: number, w: number, h: number): Arrangement {
  const rows = Array.from({ length: rowsCount }, (_, i) => Math.floor(n / rowsCount) + (i < n % rowsCount ? 1 : 0));
  const rowHeights = split(h, rowsCount);
  return {
    rows,
    orientation: rowsCount === 1 ? "horizontal" : "vertical",
    rowHeights,
    widths: rows.map((count) => split(w, count)),
  };
}

/**
 * The most cells (at most n) that a canvas holds at the minimum size, with their arrangement. Two
 * cells stand side by side whenever both halves stay readable: a pair of agents, or an agent beside
 * the editors, reads across even where stacking would come closer to the ideal aspect.
 */
export function readableArrangement(n: number, width: number, height: number, min: CellMinimum = READABLE_CELL): Arrangement {
  if (n === 2 && Math.floor(width / 2) >= min.width) return inRows(2, 1, Math.max(1, Math.round(width)), Math.max(1, Math.round(height)));
  for (let k = n; k > 1; k--) {
    const a = balancedArrangement(k, width, height, min);
    if (a) return a;
  }
  return balancedArrangement(1, width, height);
}

/**
 * Where "auto" puts a new pane beside a group of the given size: to the right of a wide group, below
 * a tall one, the other way when that half would be too small to read, and as a tab when both would.
 */
export function autoSplitDirection(width: number, height: number, min: CellMinimum = READABLE_CELL): "right" | "below" | "within" {
  const wideEnough = width / 2 >= min.width;
  const tallEnough = height / 2 >= min.height;
  const preferred = width > height ? "right" : "below";
  if (preferred === "right" ? wideEnough : tallEnough) return preferred;
  if (preferred === "right" ? tallEnough : wideEnough) return preferred === "right" ? "below" : "right";
  return "within";
}
