import { describe, expect, it } from "vitest";
import { arrangeUnits, groupsInOrder, resetUnits, tidyUnits, type GridNode, type GroupState } from "../../src/dock/arrange";

const isSession = (id: string) => id.startsWith("s");
const editors: GroupState = { id: "1", views: ["e1", "e2"], activeView: "e2" };

/** Every cell of a grid document with its width and height. */
function cells(doc: ReturnType<typeof arrangeUnits>): { views: string[]; w: number; h: number }[] {
  const out: { views: string[]; w: number; h: number }[] = [];
  const walk = (node: GridNode, horizontal: boolean, w: number, h: number) => {
    if (node.type === "leaf") return out.push({ views: node.data.views, w, h });
    for (const child of node.data) walk(child, !horizontal, horizontal ? child.size : w, horizontal ? h : child.size);
  };
  walk(doc.root, doc.orientation === "HORIZONTAL", doc.width, doc.height);
  return out;
}

describe("tidy and reset units", () => {
  it("keeps a group's tabs together and gives each session a cell of its own", () => {
    const units = tidyUnits([editors, { id: "2", views: ["s1", "s2"], activeView: "s2" }, { id: "3", views: ["x", "s3"], activeView: "s3" }], isSession);
    expect(units.map((u) => [u.id, u.views, u.activeView])).toEqual([
      ["1", ["e1", "e2"], "e2"],
      ["2", ["s1"], "s1"],
      ["cell-s2", ["s2"], "s2"],
      ["3", ["x"], "x"],
      ["cell-s3", ["s3"], "s3"],
    ]);
  });

  it("on reset gathers every other pane into the first such group, floating ones included", () => {
    const units = resetUnits([{ id: "4", views: ["s1"] }, editors, { id: "2", views: ["x", "s2"] }, { id: "9", views: ["y"] }], isSession);
    expect(units.map((u) => [u.id, u.views])).toEqual([
      ["1", ["e1", "e2", "x", "y"]],
      ["4", ["s1"]],
      ["2", ["s2"]],
    ]);
    expect(units[0].activeView).toBe("e2");
  });

  it("reads groups in the order the grid shows them", () => {
    const root = { type: "branch", data: [{ type: "leaf", data: { id: "a", views: [] } }, { type: "branch", data: [{ type: "leaf", data: { id: "b", views: [] } }, { type: "leaf", data: { id: "c", views: [] } }] }] };
    expect(groupsInOrder(root).map((g) => g.id)).toEqual(["a", "b", "c"]);
  });
});

describe("the rebuilt grid", () => {
  it("gives the editors and two agents readable cells that fill the canvas", () => {
    const units = tidyUnits([editors, { id: "2", views: ["s1"] }, { id: "3", views: ["s2"] }], isSession);
    for (const [w, h] of [[970, 943], [690, 598], [1300, 560]]) {
      const all = cells(arrangeUnits(units, w, h));
      expect(all.map((c) => c.views), `${w}x${h}`).toEqual([["e1", "e2"], ["s1"], ["s2"]]);
      for (const c of all) expect(c.w >= 320 && c.h >= 180, `${w}x${h}: ${JSON.stringify(c)}`).toBe(true);
      expect(all.reduce((sum, c) => sum + c.w * c.h, 0)).toBe(w * h);
    }
  });

  it("puts what does not fit as tabs into the last cells, never into the editors unless only one cell fits", () => {
    const units = tidyUnits([editors, { id: "2", views: ["s1", "s2", "s3", "s4"] }], isSession);
    const small = cells(arrangeUnits(units, 700, 400));
    // Four cells of 350 x 200 fit; the fifth unit joins the last cell.
    expect(small.map((c) => c.views)).toEqual([["e1", "e2"], ["s1"], ["s2"], ["s3", "s4"]]);
    for (const c of small) expect(c.w >= 320 && c.h >= 180).toBe(true);
    const tiny = cells(arrangeUnits(units, 400, 300));
    expect(tiny).toEqual([{ views: ["e1", "e2", "s1", "s2", "s3", "s4"], w: 400, h: 300 }]);
  });
});
