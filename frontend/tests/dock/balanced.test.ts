import { describe, expect, it } from "vitest";
import { balancedArrangement } from "../../src/dock/balanced";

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
