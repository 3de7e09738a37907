// @vitest-environment node
import { describe, expect, it } from "vitest";
import { autoSplitDirection, balancedArrangement, readableArrangement } from "../../src/dock/balanced";

describe("the balanced arrangement", () => {
  it("puts five panes on a wide canvas in rows of three and two, the last pane taking the rest", () => {
    const a = balancedArrangement(5, 1600, 900);
    expect(a.rows).toEqual([3, 2]);
    expect(a.orientation).toBe("vertical");
    expect(a.widths).toEqual([[533, 533, 534], [800, 800]]);
    expect(a.rowHeights).toEqual([450, 450]);
  });

  it("lays few panes side by side and one pane in one cell", () => {
    expect(balancedArrangement(1, 800, 600).rows).toEqual([1]);
    expect(balancedArrangement(2, 1600, 900)).toMatchObject({ rows: [2], orientation: "horizontal", widths: [[800, 800]] });
    expect(balancedArrangement(2, 600, 1200).rows).toEqual([1, 1]);
  });
});

describe("arrangements that stay readable", () => {
  it("never makes a cell smaller than the minimum, keeping as many cells as fit", () => {
    const min = { width: 320, height: 180 };
    const cases: [number, number, number, number[]][] = [
      // panes, width, height, panes per row
      [3, 970, 943, [2, 1]],
      [3, 690, 600, [2, 1]],
      [4, 600, 400, [1, 1]], // two cells of 600 x 200: two columns would be only 300 wide
      [4, 600, 300, [1]], // neither two rows (150 high) nor two columns (300 wide) are readable
      [6, 1300, 560, [3, 3]],
      [2, 700, 600, [2]], // a pair reads across while both columns are readable
      [2, 600, 600, [1, 1]],
    ];
    for (const [n, w, h, rows] of cases) {
      const a = readableArrangement(n, w, h, min);
      expect(a.rows, `${n} panes in ${w}x${h}`).toEqual(rows);
      a.widths.forEach((row) => row.forEach((cell) => expect(cell).toBeGreaterThanOrEqual(a.rows.length === 1 && row.length === 1 ? 0 : min.width)));
      if (a.rows.length > 1) a.rowHeights.forEach((height) => expect(height).toBeGreaterThanOrEqual(min.height));
    }
    expect(balancedArrangement(4, 600, 300, min)).toBeNull();
  });

  it("splits a group for a new pane the way that keeps both halves readable, else adds a tab", () => {
    const cases: [number, number, string][] = [
      [970, 600, "right"],
      [500, 900, "below"],
      [600, 300, "within"],
      [600, 500, "below"], // wide, but two halves of 300 px are too narrow
      [700, 300, "right"], // tall halves would be 150 px; side by side fits
    ];
    for (const [w, h, direction] of cases) expect(autoSplitDirection(w, h), `${w}x${h}`).toBe(direction);
  });
});
