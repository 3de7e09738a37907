// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { MissionEdge, MissionState, TaskState } from "../../src/ipc/vantor";
import { COLUMN_GAP, END_W, fitScale, layoutGraph, MARGIN, PLAN_NODE, REVIEW_NODE, ROW_GAP, TASK_H, TASK_W, taskDepths } from "../../src/missions/graphLayout";

type Row = [id: string, deps: string[], state?: TaskState];

function plan(rows: Row[]) {
  const tasks = rows.map(([id, , state], i) => ({ id, position: i, state: state ?? ("pending" as TaskState) }));
  const edges: MissionEdge[] = rows.flatMap(([id, deps]) => deps.map((d) => ({ fromTask: d, toTask: id })));
  return { tasks, edges };
}

function layout(rows: Row[], state: MissionState = "ready") {
  const { tasks, edges } = plan(rows);
  return layoutGraph(tasks, edges, state);
}

const pairs = (g: ReturnType<typeof layout>) => g.edges.map((e) => `${e.from}>${e.to}`);
const node = (g: ReturnType<typeof layout>, id: string) => g.nodes.find((n) => n.id === id)!;

describe("task graph layout", () => {
  it("puts tasks in columns by their longest dependency chain and links Plan, tasks and Review", () => {
    const cases: [string, Row[], string[][], string[]][] = [
      ["B on A, C on A and B", [["a", []], ["b", ["a"]], ["c", ["a", "b"]]], [["a"], ["b"], ["c"]],
        ["plan>a", "a>b", "a>c", "b>c", "c>review"]],
      ["two independent tasks", [["a", []], ["b", []]], [["a", "b"]], ["plan>a", "plan>b", "a>review", "b>review"]],
      ["diamond", [["a", []], ["b", ["a"]], ["c", ["a"]], ["d", ["b", "c"]]], [["a"], ["b", "c"], ["d"]],
        ["plan>a", "a>b", "a>c", "b>d", "c>d", "d>review"]],
      ["a dependency listed later in the plan", [["late", ["early"]], ["early", []]], [["early"], ["late"]],
        ["plan>early", "early>late", "late>review"]],
    ];
    for (const [name, rows, columns, edges] of cases) {
      const g = layout(rows);
      expect(g.columns, name).toEqual(columns);
      expect(pairs(g).sort(), name).toEqual([...edges].sort());
    }
  });

  it("orders a later column by the average row of each task's dependencies, then by position", () => {
    // z follows the upper task, x the lower one, and y, on both, sits between them.
    const g = layout([["top", []], ["bottom", []], ["y", ["top", "bottom"]], ["x", ["bottom"]], ["z", ["top"]]]);
    expect(g.columns).toEqual([["top", "bottom"], ["z", "y", "x"]]);
  });

  it("sizes the nodes and centres every column on the tallest", () => {
    const g = layout([["a", []], ["b", []], ["c", []], ["d", ["a"]]]);
    const tallest = 3 * TASK_H + 2 * ROW_GAP;
    expect(g.height).toBe(tallest + 2 * MARGIN);
    expect(g.width).toBe(MARGIN + END_W + COLUMN_GAP + 2 * (TASK_W + COLUMN_GAP) + END_W + MARGIN);
    expect(node(g, "a")).toMatchObject({ x: MARGIN + END_W + COLUMN_GAP, y: MARGIN, w: TASK_W, h: TASK_H });
    expect(node(g, "c").y).toBe(MARGIN + 2 * (TASK_H + ROW_GAP));
    expect(node(g, "d").y).toBe(MARGIN + (tallest - TASK_H) / 2);
    expect(node(g, PLAN_NODE).y).toBe(MARGIN + (tallest - 44) / 2);
    expect(node(g, REVIEW_NODE).x).toBe(g.width - MARGIN - END_W);
  });

  it("draws each edge from the right middle of one node to the left middle of the next", () => {
    const g = layout([["a", []], ["b", ["a"]]]);
    const a = node(g, "a");
    const b = node(g, "b");
    const edge = g.edges.find((e) => e.from === "a" && e.to === "b")!;
    const [x1, y1, x2, y2] = [a.x + a.w, a.y + a.h / 2, b.x, b.y + b.h / 2];
    expect(edge.path).toBe(`M ${x1} ${y1} C ${x1 + 28} ${y1}, ${x2 - 28} ${y2}, ${x2} ${y2}`);
  });

  it("colours edges by the states they join", () => {
    const cases: [MissionState, Row[], Record<string, string>][] = [
      ["ready", [["a", []], ["b", ["a"]]], { "plan>a": "line", "a>b": "line", "b>review": "line" }],
      ["running", [["a", [], "done"], ["b", ["a"], "running"], ["c", ["a"], "verifying"], ["d", ["b"]]],
        { "plan>a": "success", "a>b": "info", "a>c": "info", "b>d": "line", "c>review": "line", "d>review": "line" }],
      ["planning", [["a", [], "running"]], { "plan>a": "info", "a>review": "line" }],
    ];
    for (const [state, rows, tones] of cases) {
      const g = layout(rows, state);
      expect(Object.fromEntries(g.edges.map((e) => [`${e.from}>${e.to}`, e.tone])), state).toEqual(tones);
    }
  });

  it("ends on a bad plan: cycles, self edges, unknown tasks and repeated edges", () => {
    const cycle = layout([["a", ["c"]], ["b", ["a"]], ["c", ["b"]]]);
    expect(cycle.nodes).toHaveLength(5);
    expect(cycle.columns.flat().sort()).toEqual(["a", "b", "c"]);
    const depths = taskDepths([{ id: "a" }, { id: "b" }] as never, new Map([["a", ["b"]], ["b", ["a"]]]));
    expect([...depths.entries()].sort()).toEqual([["a", 3], ["b", 2]]);

    const { tasks } = plan([["a", []], ["b", []]]);
    const g = layoutGraph(tasks, [{ fromTask: "a", toTask: "a" }, { fromTask: "ghost", toTask: "b" }, { fromTask: "a", toTask: "b" }, { fromTask: "a", toTask: "b" }], "ready");
    expect(pairs(g).sort()).toEqual(["a>b", "b>review", "plan>a"]);
  });

  it("lays out an empty plan as Plan and Review alone", () => {
    const g = layoutGraph([], [], "planning");
    expect(g.nodes.map((n) => n.id)).toEqual([PLAN_NODE, REVIEW_NODE]);
    expect(g.edges).toEqual([]);
  });

  it("scales down to fit, never below 0.8 and never up", () => {
    const cases: [{ width: number; height: number }, number][] = [
      [{ width: 2000, height: 2000 }, 1],
      [{ width: 900, height: 2000 }, 0.9],
      [{ width: 100, height: 100 }, 0.8],
      [{ width: 0, height: 0 }, 1],
    ];
    for (const [pane, scale] of cases) expect(fitScale({ width: 1000, height: 500 }, pane)).toBeCloseTo(scale);
  });
});

/** Points along a path of M, L and C commands, as the graph draws them. */
function pathPoints(path: string): [number, number][] {
  const tokens = path.replace(/,/g, " ").split(/\s+/).filter(Boolean);
  const points: [number, number][] = [];
  let at: [number, number] = [0, 0];
  for (let i = 0; i < tokens.length;) {
    const op = tokens[i++];
    const n = () => Number(tokens[i++]);
    if (op === "M") at = [n(), n()];
    else if (op === "L") {
      const to: [number, number] = [n(), n()];
      for (let s = 0; s <= 20; s++) points.push([at[0] + ((to[0] - at[0]) * s) / 20, at[1] + ((to[1] - at[1]) * s) / 20]);
      at = to;
    } else if (op === "C") {
      const c = [n(), n(), n(), n(), n(), n()];
      for (let s = 0; s <= 40; s++) {
        const t = s / 40, u = 1 - t;
        points.push([
          u * u * u * at[0] + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4],
          u * u * u * at[1] + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t * c[5],
        ]);
      }
      at = [c[4], c[5]];
    } else throw new Error(`unexpected ${op}`);
  }
  return points;
}

describe("edges past other tasks", () => {
  it.each<[string, Row[]]>([
    ["a chain beside a long jump", [["a", []], ["b", ["a"]], ["c", ["b"]], ["d", ["a", "c"]]]],
    ["a short branch that ends in Review past two columns", [["a", []], ["b", []], ["c", ["a"]], ["d", ["c"]], ["e", ["d"]]]],
    ["a jump past a full column", [["a", []], ["m1", ["a"]], ["m2", ["a"]], ["m3", ["a"]], ["z", ["a", "m1", "m2", "m3"]]]],
  ])("go around the boxes they pass: %s", (_, rows) => {
    const g = layout(rows);
    for (const edge of g.edges) {
      const others = g.nodes.filter((b) => b.id !== edge.from && b.id !== edge.to);
      for (const [x, y] of pathPoints(edge.path)) {
        const hit = others.find((b) => x > b.x + 0.5 && x < b.x + b.w - 0.5 && y > b.y + 0.5 && y < b.y + b.h - 0.5);
        expect(hit?.id, `${edge.from}>${edge.to} at ${x.toFixed(0)},${y.toFixed(0)}`).toBeUndefined();
      }
    }
  });
});
