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

export function balancedArrangement(n: number, width: number, height: number): Arrangement {
  const w = Math.max(1, Math.round(width));
  const h = Math.max(1, Math.round(height));
  let rowsCount = 1;
  if (n > 1) {
    let best = Number.POSITIVE_INFINITY;
    for (let c = 1; c <= n; c++) {
      const r = Math.ceil(n / c);
      if ((r - 1) * c >= n) continue;
      const aspect = (w / h) * (r / c);
      const cost = Math.abs(Math.log(aspect / 1.3)) + 0.35 * (r * c - n);
      if (cost < best) {
        best = cost;
        rowsCount = r;
      }
    }
  }
  const rows = Array.from({ length: rowsCount }, (_, i) => Math.floor(n / rowsCount) + (i < n % rowsCount ? 1 : 0));
  const rowHeights = split(h, rowsCount);
  return {
    rows,
    orientation: rowsCount === 1 ? "horizontal" : "vertical",
    rowHeights,
    widths: rows.map((count) => split(w, count)),
  };
}
