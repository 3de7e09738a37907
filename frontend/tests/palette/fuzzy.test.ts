// @vitest-environment node
import { describe, expect, it } from "vitest";
import { fuzzyMatch, rankItems } from "../../src/base/fuzzy";
import { commandRows, fileRows, lineRows, modeOfText, pickRows } from "../../src/palette/rows";
import { CommandRegistry } from "../../src/commands/registry";

describe("fuzzy matcher", () => {
  it("matches word starts in the name part", () => {
    const m = fuzzyMatch("gtf", "src/getTextFile.ts")!;
    expect(m.positions).toEqual([4, 7, 11]);
    expect(fuzzyMatch("gtf", "src/gateway/transfer.ts")!.score).toBeLessThan(m.score);
  });

  it.each([
    ["gtf", ["src/gateway/transfer.ts", "docs/notes.txt", "src/getTextFile.ts"], ["src/getTextFile.ts", "src/gateway/transfer.ts"]],
    ["pal", ["src/ui/appalling.ts", "src/palette/Palette.tsx", "README.md"], ["src/palette/Palette.tsx", "src/ui/appalling.ts"]],
    ["rdm", ["src/readme/x.ts", "README.md"], ["README.md", "src/readme/x.ts"]],
    ["zz", ["abc", "def"], []],
    ["toolong", ["short"], []],
  ])("ranks %j", (query, items, expected) => {
    expect(rankItems(items, query, (s) => s).map((r) => r.item)).toEqual(expected);
  });

  it("prefers an exact upper-case letter, keeps list order on ties, and lists everything for blanks", () => {
    expect(fuzzyMatch("F", "xF")!.score).toBeGreaterThan(fuzzyMatch("F", "xf")!.score);
    expect(rankItems(["b/a.ts", "c/a.ts"], "a", (s) => s).map((r) => r.item)).toEqual(["b/a.ts", "c/a.ts"]);
    expect(fuzzyMatch("   ", "anything")).toEqual({ score: 0, positions: [] });
    expect(rankItems(["x", "y"], " ", (s) => s).map((r) => r.item)).toEqual(["x", "y"]);
  });

  it("keeps positions on names whose lower case is longer (İ)", () => {
    expect(fuzzyMatch("ist", "docs/İstanbul.md")!.positions).toEqual([5, 6, 7]);
    expect(fuzzyMatch("md", "İİİ/notes.md")!.positions).toEqual([10, 11]);
    expect(rankItems(["İzmir/plan.txt", "x/plan.txt"], "plan", (s) => s).map((r) => r.item)).toEqual(["x/plan.txt", "İzmir/plan.txt"]);
  });

  it("keeps at most the limit", () => {
    const items = Array.from({ length: 300 }, (_, i) => `file${i}.ts`);
    expect(rankItems(items, "file", (s) => s)).toHaveLength(200);
    expect(fileRows(items.map((f) => `/w/${f}`), "/w", "file", () => undefined)).toHaveLength(100);
  });
});

describe("palette rows", () => {
  it("takes the mode from the first character", () => {
    expect(modeOfText(">zoom", false)).toEqual({ mode: "commands", query: "zoom" });
    expect(modeOfText(":12", false)).toEqual({ mode: "line", query: "12" });
    expect(modeOfText("main.ts", false)).toEqual({ mode: "files", query: "main.ts" });
    expect(modeOfText(">x", true)).toEqual({ mode: "pick", query: ">x" });
  });

  it("lists available commands, recent first, hidden and unavailable left out", () => {
    const r = new CommandRegistry();
    r.register([
      { id: "a", title: "Zoom In", category: "View", keybinding: "ctrl+=", run: () => undefined },
      { id: "b", title: "Alpha", run: () => undefined },
      { id: "c", title: "Hidden", hidden: true, run: () => undefined },
      { id: "d", title: "Never", when: () => false, run: () => undefined },
    ]);
    const rows = commandRows(r, ["a"], "", null, () => undefined);
    expect(rows.map((x) => [x.label, x.right])).toEqual([["View: Zoom In", "Ctrl+="], ["Alpha", undefined]]);
    expect(commandRows(r, [], "zin", null, () => undefined).map((x) => x.key)).toEqual(["a"]);
  });

  it("shows file names with their folders and matched letters moved to the name", () => {
    const [row] = fileRows(["/w/src/getTextFile.ts"], "/w", "gtf", () => undefined);
    expect([row.label, row.detail, row.positions]).toEqual(["getTextFile.ts", "src", [0, 3, 7]]);
  });

  it("clamps go-to-line to the file", () => {
    const editor = { lineCount: () => 10, goTo: () => undefined, focus: () => undefined, actions: () => [], trigger: () => undefined };
    expect(lineRows("12:5", editor)[0].label).toBe("Go to line 10, column 5");
    expect(lineRows("x", editor)[0].label).toBe("Type a line number between 1 and 10");
    expect(lineRows("3", null)[0].label).toBe("Open a file to go to a line.");
  });

  it("offers the typed text as a custom pick", () => {
    let chosen = "";
    const rows = pickRows([{ id: "mic1", label: "Built-in Microphone", current: true }], "USB Mic", (t) => `Use "${t}"`, (i) => (chosen = i.id));
    expect(rows.map((r) => r.label)).toEqual(['Use "USB Mic"']);
    rows[0].run();
    expect(chosen).toBe("USB Mic");
    expect(pickRows([{ id: "a", label: "A", disabled: "not available" }], "", undefined, () => undefined)[0]).toMatchObject({ disabled: true, right: "not available" });
  });
});
